// Tables made from the held cells that recomputation reads, against the reader's own table read of every
// workbook.
//
// What is covered:
//   every workbook under tests/fixtures and the shared corpus (when present),
//   every table its reader lists, read whole and with deferred texts:
//     the table made from the sheet's cells (Recomputation::ReadTable) has the
//     reader's name, columns, records and cells (type, number bit for bit,
//     text); or both fail with the same kind and message, the reader's table
//     read first, then (as recomputing it did) the reading of its sheet;
//     and a table on a sheet that reads whole is made from its cells.
//   small workbooks where a format's table walk and whole-sheet walk decide
//   differently what a cell is and whether it is used (the cases below).
#include "platform/spreadsheet/table_from_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/spreadsheet/recomputation.h"
#include "platform/spreadsheet/workbook.h"
#include "platform/text/case_fold.h"
#include "tests/spreadsheet/ods/ods_builder.h"
#include "tests/spreadsheet/xlsx/xlsx_builder.h"

namespace zumt::spreadsheet {
namespace {

namespace fs = std::filesystem;
namespace ods = testutil::ods;

// What a reading gave: a table (its pending texts resolved) or a failure.
struct Outcome {
  std::optional<Table> table;
  ErrorKind kind = ErrorKind::Damaged;
  std::string error;
};

template <class Read>
Outcome ReadOf(Read&& read) {
  Outcome out;
  try {
    Table t = read();
    for (std::span<Cell> row : t.rows)
      for (Cell& c : row) t.Resolve(c);
    out.table = std::move(t);
  } catch (const SpreadsheetError& e) {
    out.kind = e.Kind();
    out.error = e.what();
  }
  return out;
}

std::string Show(const Cell& c) {
  return "type " + std::to_string(static_cast<int>(c.type)) + " bits " +
         std::to_string(std::bit_cast<std::uint64_t>(c.number)) + " text '" + c.text + "'";
}

// The first difference, empty when there is none.
std::string Difference(const Outcome& want, const Outcome& got) {
  if (!want.table || !got.table) {
    if (want.table || got.table) return "one failed: " + want.error + got.error;
    if (want.kind != got.kind || want.error != got.error)
      return "failures differ: " + want.error + " / " + got.error;
    return {};
  }
  const Table& a = *want.table;
  const Table& b = *got.table;
  if (a.name != b.name) return "name " + a.name + " / " + b.name;
  if (a.columns != b.columns) return "columns differ";
  if (a.rows.size() != b.rows.size() || a.rows.Width() != b.rows.Width())
    return "rows " + std::to_string(a.rows.size()) + " / " + std::to_string(b.rows.size());
  for (std::size_t r = 0; r < a.rows.size(); ++r) {
    for (std::size_t c = 0; c < a.rows.Width(); ++c) {
      const Cell& x = a.rows[r][c];
      const Cell& y = b.rows[r][c];
      if (x.type != y.type ||
          std::bit_cast<std::uint64_t>(x.number) != std::bit_cast<std::uint64_t>(y.number) ||
          x.text != y.text)
        return "record " + std::to_string(r) + " column " + std::to_string(c) + ": " + Show(x) + " / " +
               Show(y);
    }
  }
  return {};
}

// Whether the table `name` is made from its sheet's cells: the sheet reads
// whole and its cells stand for the reader's table walk.
bool MadeFromCells(const Workbook& wb, const std::string& name) {
  const std::size_t sheets = wb.SheetNames().size();
  const std::optional<NamedArea> area = sheets ? wb.FindArea(name, sheets) : std::nullopt;
  if (!area) return false;
  try {
    return TableFromCells(*area, std::make_shared<const SheetCells>(wb.ReadSheetCells(area->sheet)), ReadOptions{})
        .has_value();
  } catch (const SpreadsheetError&) {
    return false;
  }
}

// Checks every table of `wb` read both ways; returns how many were made
// from their sheet's cells.
std::size_t CheckTables(const Workbook& wb, const std::string& label) {
  ReadOptions deferred;
  deferred.deferText = true;
  deferred.decodeNow = {"Name"};
  std::size_t made = 0;
  for (const std::string& name : wb.TableNames()) {
    for (const ReadOptions& options : {ReadOptions{}, deferred}) {
      Outcome want = ReadOf([&] { return wb.ReadTable(name, options); });
      if (want.table) {
        // Recomputing the table read its sheet whole: a sheet that cannot
        // be read so ended the reading in its error.
        Table probe;
        probe.name = name;
        const Outcome sheet = ReadOf([&] {
          Recomputation(wb).Apply(probe);
          return probe;
        });
        if (!sheet.table) want = sheet;
      }
      const Outcome got = ReadOf([&] { return Recomputation(wb).ReadTable(name, options); });
      EXPECT_EQ(Difference(want, got), "")
          << label << " table " << name << (options.deferText ? " (deferred)" : "");
    }
    made += MadeFromCells(wb, name) ? 1 : 0;
  }
  return made;
}

bool IsWorkbookName(const fs::path& p) {
  const std::string ext = text::FoldCase(p.extension().string());
  for (const char* e : {".xls", ".xlt", ".xlsx", ".xlsm", ".xltx", ".xltm", ".ods", ".ots"})
    if (ext == e) return true;
  return false;
}

// Checks every workbook under `dir`; returns how many tables were made
// from their sheet's cells.
std::size_t CheckFolder(const std::string& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && IsWorkbookName(e.path())) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::size_t made = 0;
  for (const fs::path& f : files) {
    std::unique_ptr<Workbook> wb;
    try {
      wb = Workbook::Open(f.string());
    } catch (const SpreadsheetError&) {
      continue;  // no tables to read either way
    }
    made += CheckTables(*wb, f.string());
  }
  return made;
}

TEST(TableFromCells, EveryFixtureTableAsTheReaderReadsIt) {
  const std::size_t made = CheckFolder(ZUMT_FIXTURES_DIR);
  EXPECT_GT(made, 0u);
  RecordProperty("tables_made_from_cells", std::to_string(made));
}

TEST(TableFromCells, EveryCorpusTableAsTheReaderReadsIt) {
  const std::string dir = ZUMT_CORPUS_DIR;
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  const std::size_t made = CheckFolder(dir);
  EXPECT_GT(made, 0u);
  RecordProperty("tables_made_from_cells", std::to_string(made));
}

// ---- where the two walks of a format decide differently ----

std::unique_ptr<Workbook> XlsxSheet(const std::string& cells) {
  testutil::Xlsx x;
  x.sheets = {{"S", cells}};
  x.sharedStrings = "<si><t>s0</t></si>";
  return Workbook::FromBytes(x.Build());
}

std::unique_ptr<Workbook> OdsSheet(const std::string& rows) {
  return ods::Ods(ods::Content(ods::Sheet("S", rows) + ods::Names(ods::Range("T", "$S.$A$1:.$C$4"))));
}

struct Case {
  const char* what;
  std::unique_ptr<Workbook> (*make)();
  std::size_t records;  // as the reader reads the table
};

const Case kCases[] = {
    {"xlsx: a formula typed as a shared string keeps no result",
     [] {
       return XlsxSheet(
           R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row><row r="2"><c r="A2" t="s"><f>1</f></c></row>)");
     },
     1},
    {"xlsx: a formula without a result typed as a truth value or a text",
     [] {
       return XlsxSheet(
           R"(<row r="2"><c r="A2" t="b"><f>1</f></c><c r="B2" t="str"><f>1</f></c><c r="C2" t="e"><f>1</f></c></row>)");
     },
     1},
    {"xlsx: a number formula without a result still extends the records",
     [] { return XlsxSheet(R"(<row r="3"><c r="B3"><f>1</f></c></row>)"); }, 2},
    {"xlsx: a value that reads as none beside the area extends the records",
     [] {
       return XlsxSheet(R"(<row r="2"><c r="A2"><v>1</v></c></row><row r="4"><c r="F4"><v></v></c></row>)");
     },
     3},
    {"xlsx: the later of two records of one place stands, a blank one too",
     [] {
       return XlsxSheet(
           R"(<row r="2"><c r="A2"><v>1</v></c><c r="A2"><v></v></c><c r="B2"><v>2</v></c><c r="B2"><v>3</v></c></row>)");
     },
     1},
    {"xlsx: cells out of order",
     [] {
       return XlsxSheet(
           R"(<row r="3"><c r="B3"><v>3</v></c></row><row r="2"><c r="C2" t="s"><v>0</v></c><c r="A2"><v>1</v></c></row>)");
     },
     2},
    {"ods: a formula without a result shows the text it has",
     [] {
       return OdsSheet(
           ods::Row(ods::Str("h")) +
           ods::Row(ods::Formula("of:=1", R"( office:value-type="float")", "<text:p>shown</text:p>") +
                    ods::Formula("of:=1")));
     },
     1},
    {"ods: a cell with a value type and no value is used beside the area, not inside it",
     [] {
       return OdsSheet(ods::Row(ods::Str("h")) + ods::Row(ods::Empty(R"( office:value-type="float")")) +
                       ods::Row(ods::Empty() + ods::Empty() + ods::Empty() +
                                ods::Empty(R"( office:value-type="float")")));
     },
     2},
    {"ods: a formula cell that shows nothing is used beside the area only",
     [] {
       return OdsSheet(ods::Row(ods::Str("h")) + ods::Row(ods::Num("1")) +
                       ods::Row(ods::Formula("of:=1", R"( office:value-type="float")")) +
                       ods::Row(ods::Empty() + ods::Empty() + ods::Empty() +
                                ods::Formula("of:=1", R"( office:value-type="float")")));
     },
     3},
    {"ods: a repeated typed cell overlapping the area counts as inside it",
     [] {
       return OdsSheet(
           ods::Row(ods::Str("h")) + ods::Row(ods::Num("1")) +
           ods::Row(ods::Empty() +
                    ods::Empty(R"( office:value-type="float" table:number-columns-repeated="5")")));
     },
     1},
    {"ods: a cell past the last column of the largest sheet is used",
     [] {
       return OdsSheet(ods::Row(ods::Str("h")) +
                       ods::Row(ods::Empty(R"( table:number-columns-repeated="16384")") + ods::Str("far")));
     },
     1},
    {"ods: repeated rows",
     [] {
       return OdsSheet(ods::Row(ods::Str("h")) +
                       ods::Row(ods::Num("2") + ods::Str("t"), R"( table:number-rows-repeated="2")") +
                       ods::Row(ods::Empty() + ods::Empty() + ods::Empty() + ods::Num("1")) +
                       ods::EndOfSheet());
     },
     3},
};

TEST(TableFromCells, WhereTheTwoWalksOfAFormatDecideApart) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<Workbook> wb = c.make();
    ASSERT_EQ(wb->TableNames().size(), 1u);
    EXPECT_EQ(CheckTables(*wb, c.what), 1u);
    EXPECT_EQ(wb->ReadTable(wb->TableNames()[0]).rows.size(), c.records);
  }
}

// A sheet damaged past a table's area: the reader walks the whole sheet, so
// the table's reading ends in the sheet's error, as recomputing it does. A
// table that fails itself (too large, its first row past the limit told in
// the file's order of cells) fails as the reader's read does, and first.
TEST(TableFromCells, FailsAsTheReaderAndTheSheetDo) {
  const auto wb =
      XlsxSheet(R"(<row r="2"><c r="A2"><v>1</v></c></row><row r="6"><c r="B6"><v>1</v></c></row>)"
                R"(<row r="7"><c r="1A"><v>1</v></c></row>)");
  const Outcome read = ReadOf([&] { return wb->ReadTable("T", ReadOptions{}); });
  ASSERT_FALSE(read.table);
  EXPECT_NE(read.error.find("in sheet 'S'"), std::string::npos) << read.error;
  EXPECT_EQ(Difference(read, ReadOf([&] { return Recomputation(*wb).ReadTable("T", ReadOptions{}); })), "");
  EXPECT_EQ(CheckTables(*wb, "unreadable sheet"), 0u);

  // A table too large for the workbook fails as the reader's read does.
  testutil::Xlsx large;
  large.sheets = {{"S", R"(<row r="90"><c r="A90"><v></v></c><c r="B90"><v>1</v></c></row>)"
                        R"(<row r="80"><c r="A80"><v>1</v></c></row>)"}};
  large.names = "<definedName name=\"T\">S!$A$1:$XFD$1048576</definedName>";
  const auto big = Workbook::FromBytes(large.Build());
  const Outcome tooLarge = ReadOf([&] { return big->ReadTable("T", ReadOptions{}); });
  ASSERT_FALSE(tooLarge.table);
  EXPECT_EQ(tooLarge.kind, ErrorKind::TooLarge) << tooLarge.error;
  EXPECT_EQ(Difference(tooLarge, ReadOf([&] { return Recomputation(*big).ReadTable("T", ReadOptions{}); })),
            "");

  testutil::Xlsx wide;
  wide.sheets = {
      {"S", R"(<row r="100"><c r="A100"><v>1</v></c></row><row r="101"><c r="1A"><v>1</v></c></row>)"}};
  wide.names = "<definedName name=\"T\">S!$A$1:$XFD$1048576</definedName>";
  const auto huge = Workbook::FromBytes(wide.Build());
  const Outcome want = ReadOf([&] { return huge->ReadTable("T", ReadOptions{}); });
  ASSERT_FALSE(want.table);
  EXPECT_EQ(want.kind, ErrorKind::TooLarge) << want.error;
  EXPECT_EQ(Difference(want, ReadOf([&] { return Recomputation(*huge).ReadTable("T", ReadOptions{}); })), "");
}


// Read with deferred texts, a table made from held cells leaves its
// records' texts pending as the readers do (the header's and the columns a
// query tests decoded at once), and they resolve from the sheet's cells
// after the recomputation that read them is gone.
TEST(TableFromCells, LeavesRecordTextsPendingAndKeepsTheirCells) {
  testutil::Xlsx x;
  x.sheets = {{"S", R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)"
                    R"(<row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2" t="s"><v>3</v></c><c r="C2"><v>7</v></c></row>)"
                    R"(<row r="3"><c r="A3" t="inlineStr"><is><t>встроенная</t></is></c><c r="B3" t="str"><v>x</v></c></row>)"}};
  x.sharedStrings = "<si><t>Name</t></si><si><t>Key</t></si><si><t>Проверка 1</t></si><si><t>k1</t></si>";
  const auto wb = Workbook::FromBytes(x.Build());
  ReadOptions deferred;
  deferred.deferText = true;
  deferred.decodeNow = {"key"};
  Table t = [&] { return Recomputation(*wb).ReadTable("T", deferred); }();
  ASSERT_EQ(t.columns, (std::vector<std::string>{"Name", "Key", "F3"}));
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0][0].type, CellType::PendingText);
  EXPECT_EQ(t.rows[1][0].type, CellType::PendingText);
  EXPECT_EQ(t.rows[0][1].type, CellType::Text);  // a column the query tests
  EXPECT_EQ(t.rows[0][1].text, "k1");
  EXPECT_EQ(t.rows[0][2].number, 7);
  for (std::span<Cell> row : t.rows)
    for (Cell& c : row) t.Resolve(c);
  EXPECT_EQ(t.rows[0][0].text, "Проверка 1");
  EXPECT_EQ(t.rows[1][0].text, "встроенная");
  EXPECT_EQ(t.rows[1][1].text, "x");
}
}  // namespace
}  // namespace zumt::spreadsheet
