// Feeds arbitrary bytes to the OpenDocument reader as the content.xml of a
// spreadsheet package (built around them in memory, so that the fuzzer works
// on the XML rather than on the zip's checksums): every table it finds is
// read, and read again with deferred texts, which must agree, and none finds
// the XML at fault once opening found it sound. Anything but a
// SpreadsheetError escaping, a crash, a hang or a runaway allocation is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/workbook.h"
#include "tests/spreadsheet/zip_builder.h"

namespace {

bool SameCell(const zumt::spreadsheet::Cell& a, const zumt::spreadsheet::Cell& b) {
  return a.type == b.type && a.text == b.text &&
         (a.number == b.number || (a.number != a.number && b.number != b.number));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zumt::spreadsheet::testutil::ZipEntry;
  const std::string content(reinterpret_cast<const char*>(data), size);
  std::vector<std::uint8_t> package = zumt::spreadsheet::testutil::MakeZip(
      {ZipEntry("mimetype", "application/vnd.oasis.opendocument.spreadsheet", false),
       ZipEntry("content.xml", content, false)});
  try {
    auto workbook = zumt::spreadsheet::Workbook::FromBytes(std::move(package));
    zumt::spreadsheet::ReadOptions deferred;
    deferred.deferText = true;
    for (const std::string& name : workbook->TableNames()) {
      try {
        const zumt::spreadsheet::Table table = workbook->ReadTable(name);
        for (const auto& row : table.rows) {
          if (row.size() != table.columns.size()) __builtin_trap();
        }
        zumt::spreadsheet::Table lazy = workbook->ReadTable(name, deferred);
        if (lazy.rows.size() != table.rows.size()) __builtin_trap();
        for (std::size_t r = 0; r < lazy.rows.size(); ++r) {
          for (std::size_t c = 0; c < lazy.rows[r].size(); ++c) {
            lazy.Resolve(lazy.rows[r][c]);
            if (!SameCell(lazy.rows[r][c], table.rows[r][c])) __builtin_trap();
          }
        }
      } catch (const zumt::spreadsheet::SpreadsheetError& e) {
        // Opening parsed content.xml through to its last sheet: a table read
        // (which passes over the sheets before its own unparsed) may meet
        // limits, but never XML that opening found sound.
        if (std::string_view(e.what()).starts_with("XML part ")) __builtin_trap();
      }
    }
  } catch (const zumt::spreadsheet::SpreadsheetError&) {
  }
  return 0;
}
