// Feeds arbitrary bytes to the workbook reader, which tells the format by content: every table it finds
// is read whole and read deferred (ReadEveryTable). Anything but a SpreadsheetError escaping, a crash, a
// hang or a runaway allocation is a fault.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/fuzz/read_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto workbook = zumt::spreadsheet::Workbook::FromBytes(std::vector<std::uint8_t>(data, data + size));
    zumt::fuzz::ReadEveryTable(*workbook);
  } catch (const zumt::spreadsheet::SpreadsheetError&) {
  }
  return 0;
}
