// The sheets of a workbook, the areas on them and the defined names that are
// tables: shared by the globals parser, the name resolver and the sheet reader.
#pragma once

#include <cstdint>
#include <string>

namespace zumt::spreadsheet::biff {

struct SheetInfo {
  std::string name;
  std::uint32_t offset = 0;  // of the sheet's BOF in the workbook stream
  bool worksheet = false;
};

// A rectangle of cells on one sheet (0-based, inclusive).
struct Area {
  int sheet = 0;  // index into the BOUNDSHEET list
  std::uint32_t firstRow = 0, lastRow = 0;
  std::uint32_t firstCol = 0, lastCol = 0;
};

struct TableName {
  std::string name;
  Area area;
};

}  // namespace zumt::spreadsheet::biff
