// What recomputing formulas reads of an OpenDocument spreadsheet, built by hand around one trap each: a sheet's cells with their formulas (repeats, stored results or none, limits), the names behind formulas, the calculation state, and the formulas recomputed through them.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/spreadsheet/recomputation.h"
#include "platform/spreadsheet/workbook.h"
#include "tests/spreadsheet/ods/ods_builder.h"
#include "tests/tools/table_text.h"

namespace zumt::spreadsheet {
namespace {

using testutil::ZipEntry;
using testutil::ods::Content;
using testutil::ods::Empty;
using testutil::ods::EndOfSheet;
using testutil::ods::Formula;
using testutil::ods::kMime;
using testutil::ods::Names;
using testutil::ods::Num;
using testutil::ods::Ods;
using testutil::ods::Range;
using testutil::ods::Row;
using testutil::ods::Sheet;
using testutil::ods::Str;

std::string Address(std::uint32_t row, std::uint32_t column) {
  std::string letters;
  for (std::uint32_t c = column + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

// One line per held cell: "B2 N:5" (for a formula without a stored result,
// what a table shows for it), a formula's text after "=", and "-" for a
// formula without a stored result; then how many formula texts.
std::string Dump(const SheetCells& s) {
  std::string out;
  for (const HeldCell& c : s.cells) {
    out += Address(c.row, c.column) + " " + tabletext::Token(c.stored);
    if (c.formula >= 0) out += " =" + s.formulas.at(static_cast<std::size_t>(c.formula));
    if (!c.hasStored) out += " -";
    out += "\n";
  }
  return out + "formulas " + std::to_string(s.formulas.size()) + "\n";
}

// The sheet read twice: the first read takes the cells the opening pass
// kept, the second parses the sheet's XML again; both must agree.
std::string DumpSheet(const std::string& content, std::size_t sheet) {
  std::unique_ptr<Workbook> wb;
  try {
    wb = Ods(content);
  } catch (const SpreadsheetError& e) {
    return std::string("ERROR ") + e.what();
  }
  std::string got[2];
  for (std::string& g : got) {
    try {
      g = Dump(wb->ReadSheetCells(sheet));
    } catch (const SpreadsheetError& e) {
      g = std::string("ERROR ") + e.what();
    }
  }
  EXPECT_EQ(got[0], got[1]) << "kept cells against the sheet's XML";
  return got[0];
}

TEST(OdsSheetCells, EveryCellOfTheSheetWithItsFormula) {
  const struct {
    const char* what;
    std::string content;
    std::size_t sheet;
    std::string dump;  // or "ERROR <part of the message>"
  } cases[] = {
      {"values of every kind as a table reads them; empty and covered cells are not kept",
       Content(Sheet("S", Row(Str("a") + Empty() + Num("1.5") +
                              R"(<table:covered-table-cell office:value-type="float" office:value="9"/>)") +
                              Row(R"(<table:table-cell office:value-type="date" office:date-value="2009-03-05"/>)"
                                  R"(<table:table-cell office:value-type="boolean" office:boolean-value="true"/>)"
                                  R"(<table:table-cell><text:p>shown</text:p></table:table-cell>)") +
                              EndOfSheet())),
       0, "A1 T:a\nC1 N:1.5\nA2 D:39877\nB2 B:1\nC2 T:shown\nformulas 0\n"},
      {"a formula keeps its text with its prefix, and its stored result or none",
       Content(Sheet(
           "S",
           Row(Formula("of:=[.B1]+1", R"( office:value-type="float" office:value="2")") +
               Formula("oooc:=[.A1]*2") + Formula("of:=1+1", R"( office:value-type="float")", "<text:p>9</text:p>") +
               Formula("of:=&quot;&quot;", "", "<text:p/>") +
               Formula("of:=1/0", R"( office:value-type="string" office:string-value="" calcext:value-type="error")",
                       "<text:p>#DIV/0!</text:p>") +
               Formula("of:=1/0", R"( office:value-type="string" office:string-value="#DIV/0!")") +
               Formula("of:=&quot;#N/A&quot;",
                       R"( office:value-type="string" office:string-value="#N/A" calcext:value-type="string")")))),
       0,
       "A1 N:2 =of:=[.B1]+1\nB1 T: =oooc:=[.A1]*2 -\nC1 T:9 =of:=1+1 -\nD1 T: =of:=\"\"\nE1 X:7 =of:=1/0\n"
       "F1 X:7 =of:=1/0\nG1 T:#N/A =of:=\"#N/A\"\nformulas 7\n"},
      {"a repeated formula cell is that many formula cells sharing its text",
       Content(Sheet("S", Row(Num("1") + Formula("of:=[.$A$1]", R"( table:number-columns-repeated="2")"),
                              R"( table:number-rows-repeated="2")"))),
       0, "A1 N:1\nB1 T: =of:=[.$A$1] -\nC1 T: =of:=[.$A$1] -\nA2 N:1\nB2 T: =of:=[.$A$1] -\nC2 T: =of:=[.$A$1] -\nformulas 1\n"},
      {"cells beyond the largest sheet are left out",
       Content(Sheet("S", Row(Empty(R"( table:number-columns-repeated="16383")") + Num("1") + Num("2")) +
                              Row(Empty(), R"( table:number-rows-repeated="1048574")") + Row(Str("last")) +
                              Row(Str("beyond")))),
       0, "XFD1 N:1\nA1048576 T:last\nformulas 0\n"},
      {"the sheet asked for, past row groups and a sheet before it",
       Content(Sheet("S", Row(Str("first"))) +
               Sheet("T", "<table:table-header-rows>" + Row(Str("head")) +
                              "</table:table-header-rows><table:table-row-group>" + Row(Empty() + Str("grouped")) +
                              "</table:table-row-group>" + Row(Str("after")))),
       1, "A1 T:head\nB2 T:grouped\nA3 T:after\nformulas 0\n"},
      {"a value repeated over the whole sheet is refused, not built",
       Content(Sheet("S", Row(Num("1", R"( table:number-columns-repeated="16384")"),
                              R"( table:number-rows-repeated="1048576")"))),
       0, "ERROR sheet S is too large"},
      {"a long text repeated across a row is refused before it is copied",
       Content(Sheet("S", Row(Str(R"(<text:s text:c="20000000"/>)", R"( table:number-columns-repeated="16384")")))),
       0, "ERROR sheet S holds too much text"},
  };
  const auto start = std::chrono::steady_clock::now();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = DumpSheet(c.content, c.sheet);
    if (c.dump.rfind("ERROR ", 0) == 0) {
      EXPECT_NE(got.find(c.dump.substr(6)), std::string::npos) << got;
    } else {
      EXPECT_EQ(got, c.dump);
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A table and the sheet under recomputation read every cell alike: the
// table's cells are the sheet's cells inside its area.
TEST(OdsSheetCells, TheTableIsTheSheetInsideItsArea) {
  const auto wb = Ods(Content(
      Sheet("S", Row(Str("A") + Str("B") + Str("C"), R"( table:number-rows-repeated="1")") +
                     Row(Num("7", R"( table:number-columns-repeated="2")") +
                         Formula("of:=[.A2]", R"( office:value-type="float" office:value="7")")) +
                     Row(Str("x <text:s text:c=\"2\"/>y") +
                         Formula("of:=1/0", R"( office:value-type="string" office:string-value="#DIV/0!")")) +
                     EndOfSheet()) +
      Names(Range("T", "$S.$A$1:.$C$3"))));
  const Table t = wb->ReadTable("T");
  const SheetCells s = wb->ReadSheetCells(0);
  const std::optional<NamedArea> area = wb->FindArea("t", wb->SheetNames().size());
  ASSERT_TRUE(area);
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
      const HeldCell* held = s.Find(area->area.firstRow + 1 + static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c));
      EXPECT_EQ(tabletext::Token(t.rows[r][c]), held ? tabletext::Token(held->stored) : "E") << r << "," << c;
    }
  }
  EXPECT_EQ(tabletext::Dump(t), "TABLE\tT\nCOL\tA\tB\tC\nROW\tN:7\tN:7\tN:7\nROW\tT:x   y\tX:7\tE\n");
}

// A caller that recomputes nothing says so, and the cells kept of the
// sheets no table lies on are freed: every table still reads as without the
// word, and so does every sheet read after all, twice, from the sheet's XML.
TEST(OdsSheetCells, SheetsReadAfterTheCallerForgoesThemReadTheSame) {
  const std::string content = Content(
      Sheet("Free", Row(Str("kept for nothing") + Formula("of:=[.B1]*2", R"( office:value-type="float" office:value="4")"))) +
      Sheet("Tabled", Row(Str("A") + Str("B")) + Row(Num("1.5") + Str("b")) + EndOfSheet()) +
      Sheet("Last", Row(Num("9") + Formula("of:=[$Tabled.A2]")) + Names(R"(<table:named-range table:name="Own" table:cell-range-address=".$A$1:.$B$1"/>)")) +
      Names(Range("T", "$Tabled.$A$1:.$B$2")));
  const auto plain = Ods(content);
  std::vector<std::string> sheets, tables;
  for (std::size_t i = 0; i < 3; ++i) sheets.push_back(Dump(plain->ReadSheetCells(i)));
  for (const char* name : {"T", "Own"}) tables.push_back(tabletext::Dump(Ods(content)->ReadTable(name)));
  EXPECT_EQ(sheets[0], "A1 T:kept for nothing\nB1 N:4 =of:=[.B1]*2\nformulas 1\n");

  // Tables first, then every sheet; and every sheet first, then the tables.
  for (const bool tablesFirst : {true, false}) {
    SCOPED_TRACE(tablesFirst ? "tables first" : "sheets first");
    const auto wb = Ods(content);
    wb->ForgoSheetCells();
    const auto readTables = [&] {
      EXPECT_EQ(tabletext::Dump(wb->ReadTable("T")), tables[0]);
      EXPECT_EQ(tabletext::Dump(wb->ReadTable("Own")), tables[1]);
    };
    if (tablesFirst) readTables();
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(Dump(wb->ReadSheetCells(i)), sheets[i]) << i;
      EXPECT_EQ(Dump(wb->ReadSheetCells(i)), sheets[i]) << i << ", again";
    }
    if (!tablesFirst) readTables();
  }
}

TEST(OdsSheetCells, NamesResolveByTheirScope) {
  // Sheet "A" has its own "Lim"; the workbook's "Lim" and "Only" are on "B".
  const auto wb = Ods(Content(
      Sheet("A", Row(Num("1")) + Names(Range("Lim", "$A.$A$1"))) + Sheet("B", Row(Num("2") + Num("3"))) +
      Sheet("C", "") +
      Names(Range("lim", "$B.$A$1") + Range("Only", "$B.$A$1:.$B$1") + Range("Gone", "$Nowhere.$A$1") +
            R"(<table:named-expression table:name="Calc" table:base-cell-address="$A.$A$1" table:expression="of:=1+1"/>)")));
  EXPECT_EQ(wb->SheetNames(), (std::vector<std::string>{"A", "B", "C"}));
  const struct {
    const char* name;
    std::size_t from;
    const char* found;  // "sheet:firstRow,firstCol:lastRow,lastCol", or "" for none
  } cases[] = {
      {"LIM", 0, "0:0,0:0,0"},       // the sheet's own name first
      {"Lim", 1, "1:0,0:0,0"},       // from another sheet, the workbook's
      {"Lim", 2, "1:0,0:0,0"},
      {"Lim", 3, "1:0,0:0,0"},       // as the table list finds names: the workbook's wins
      {"only", 0, "1:0,0:0,1"},
      {"Gone", 0, ""},               // a range on a sheet the document lacks
      {"Calc", 0, ""},               // an expression that is no range
      {"Nothing", 0, ""},
  };
  for (const auto& c : cases) {
    const std::optional<NamedArea> a = wb->FindArea(c.name, c.from);
    const std::string got =
        a ? std::to_string(a->sheet) + ":" + std::to_string(a->area.firstRow) + "," + std::to_string(a->area.firstCol) +
                ":" + std::to_string(a->area.lastRow) + "," + std::to_string(a->area.lastCol)
          : "";
    EXPECT_EQ(got, c.found) << c.name << " from " << c.from;
  }
}

std::string Settings(const std::string& items) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>)"
         R"(<office:document-settings xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
         R"(xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0"><office:settings>)" +
         items + "</office:settings></office:document-settings>";
}
std::string ItemSet(const std::string& name, const std::string& items) {
  return R"(<config:config-item-set config:name=")" + name + R"(">)" + items + "</config:config-item-set>";
}
std::string Item(const std::string& name, const std::string& value) {
  return R"(<config:config-item config:name=")" + name + R"(" config:type="boolean">)" + value +
         "</config:config-item>";
}

TEST(OdsSheetCells, AutomaticCalculationOffMeansManual) {
  const std::string content = Content(Sheet("S", ""));
  const struct {
    const char* what;
    std::vector<ZipEntry> parts;
    bool manual;
  } cases[] = {
      {"AutoCalculate false", {ZipEntry("settings.xml", Settings(ItemSet("ooo:view-settings", Item("X", "1")) +
                                                                    ItemSet("ooo:configuration-settings",
                                                                            Item("A", "true") + Item("AutoCalculate", " false "))))},
       true},
      {"AutoCalculate true", {ZipEntry("settings.xml", Settings(ItemSet("ooo:configuration-settings", Item("AutoCalculate", "true"))))},
       false},
      {"the item in another set says nothing",
       {ZipEntry("settings.xml", Settings(ItemSet("ooo:view-settings", Item("AutoCalculate", "false"))))}, false},
      {"no settings.xml", {}, false},
      {"settings.xml beyond repair", {ZipEntry("settings.xml", "<office:document-settings")}, false},
  };
  for (const auto& c : cases) {
    std::vector<ZipEntry> parts = c.parts;
    const CalculationState state = Ods(content, parts)->Calculation();
    EXPECT_EQ(state.manual, c.manual) << c.what;
    EXPECT_FALSE(state.recalcOnLoad) << c.what;
  }
}

// The formulas of a table recomputed over the sheets they reach: results
// stored, stale, missing; another sheet, a name, a repeated formula cell;
// formulas that cannot be parsed stay as stored, with the reason.
TEST(OdsSheetCells, FormulasRecomputeOverTheSheetsTheyReach) {
  const std::string figures =
      Sheet("Данные", Row(Num("5.1")) + Row(Num("5.2")) + Row(Num("10.3")) + EndOfSheet());
  const std::string checks = Sheet(
      "Контроль",
      Row(Str("Result")) +
          Row(Formula("of:=IF([$Данные.A1]+[$Данные.A2]&lt;&gt;[$Данные.A3];1;0)",
                      R"( office:value-type="float" office:value="0")")) +
          Row(Formula("of:=SUM(Итоги)", R"( office:value-type="float" office:value="0")")) +
          Row(Formula("oooc:=[.A2]+2")) +
          Row(Formula("of:=[$'Данные'.$A$1]*2", R"( office:value-type="float" office:value="10.2")"),
              R"( table:number-rows-repeated="2")") +
          Row(Formula("of:=SUM([.A1", R"( office:value-type="float" office:value="4")")) +
          Row(Formula("msoxl:=A1", R"( office:value-type="float" office:value="5")")));
  const auto wb = Ods(Content(figures + checks + Sheet("Пусто", "") +
                              Names(Range("T_Check", "$Контроль.$A$1:.$A$8") + Range("Итоги", "$Данные.$A$1:.$A$3"))));
  Table t = wb->ReadTable("T_Check");
  Recomputation recompute(*wb);
  const std::vector<RecomputedCell> out = recompute.Apply(t);
  std::string got;
  for (const RecomputedCell& r : out) {
    got += std::to_string(r.record) + " " + tabletext::Token(t.rows[r.record][r.column]) +
           (r.differs ? " stale" : "") + (r.hasStored ? "" : " missing") + (r.computed ? "" : " uncomputable") + "\n";
  }
  EXPECT_EQ(got,
            "0 N:0\n"  // 5.1+5.2 = 10.3, as the office suites see it
            "1 N:20.600000000000001 stale\n"
            "2 N:2 stale missing\n"  // the cell it refers to holds 0
            "3 N:10.199999999999999\n"
            "4 N:10.199999999999999\n"
            "5 N:4 uncomputable\n"
            "6 N:5 uncomputable\n");
  ASSERT_EQ(out.size(), 7u);
  EXPECT_FALSE(out[5].reason.empty());
  EXPECT_NE(out[6].reason.find("msoxl"), std::string::npos) << out[6].reason;
}

}  // namespace
}  // namespace zumt::spreadsheet
