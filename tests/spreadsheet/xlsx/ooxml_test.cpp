// The Office Open XML reader on hand-built workbooks: each trap of the format, and hostile parts, as a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/spreadsheet/workbook.h"
#include "tests/spreadsheet/xls/biff_test_util.h"
#include "tests/spreadsheet/xlsx/xlsx_builder.h"

namespace zumt::spreadsheet {
namespace {

using testutil::Dump;
using testutil::Xlsx;

// Every table of the workbook dumped, or the error.
std::string ReadAll(const std::vector<std::uint8_t>& bytes, bool deferred = false) {
  try {
    const auto wb = Workbook::FromBytes(bytes);
    std::string out;
    for (const std::string& name : wb->TableNames()) {
      ReadOptions options;
      options.deferText = deferred;
      Table t = wb->ReadTable(name, options);
      for (std::span<Cell> r : t.rows) {
        for (Cell& c : r) t.Resolve(c);
      }
      out += Dump(t);
    }
    return out;
  } catch (const SpreadsheetError& e) {
    return std::string("ERROR ") + e.what();
  }
}

Xlsx Sheet(std::string cells) {
  Xlsx x;
  x.sheets[0].second = std::move(cells);
  return x;
}

Xlsx With(Xlsx x, std::string Xlsx::*field, std::string value) {
  x.*field = std::move(value);
  return x;
}

const std::string kHeader = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row>";

TEST(OfficeOpenXml, FormatTraps) {
  Xlsx sharedStrings = Sheet(
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"C2\" t=\"s\"><v>1</v></c></row>");
  sharedStrings.sharedStrings =
      "<si><t>plain</t></si>"
      "<si><r><rPr><b/></rPr><t>rich </t></r><r><t xml:space=\"preserve\">runs "
      "</t></r><rPh><t>PHONETIC</t></rPh>"
      "<r><t>joined</t></r></si>"
      "<si><t>line_x000D_&#10;break _x005F_x0041_ _xD83D__xDE00_ _xD800_x</t></si>";
  Xlsx dates = Sheet(
      "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>40000</v></c><c r=\"B1\" s=\"2\"><v>40000.5</v></c>"
      "<c r=\"C1\" s=\"3\"><v>0.25</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>1</v></c><c r=\"B2\" s=\"4\"><v>2.5</v></c>"
      "<c r=\"C2\" t=\"d\"><v>2009-07-06T12:00:00</v></c></row>");
  dates.numFmts =
      "<numFmt numFmtId=\"164\" formatCode=\"dd\\.mm\\.yyyy\"/><numFmt numFmtId=\"165\" "
      "formatCode=\"0.00%\"/>";
  dates.cellXfs =
      "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"21\"/>"
      "<xf numFmtId=\"165\"/>";
  Xlsx dates1904 = With(dates, &Xlsx::workbookPr, "<workbookPr date1904=\"true\"/>");
  Xlsx prefixed =
      Sheet("<x:row r=\"1\"><x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t>x</x:t></x:is></x:c></x:row>");
  prefixed.prefix = "x:";

  const struct {
    const char* what;
    Xlsx xlsx;
    const char* dump;  // or "ERROR ..." (a prefix of the message)
  } cases[] = {
      {"every cell type",
       Sheet(
           kHeader +
           "<row r=\"2\"><c r=\"A2\"><v>1.5</v></c><c r=\"B2\" t=\"b\"><v>1</v></c>"
           "<c r=\"C2\" t=\"e\"><v>#DIV/0!</v></c></row>"
           "<row r=\"3\"><c r=\"A3\" t=\"str\"><f>\"x\"&amp;\"y\"</f><v>xy</v></c>"
           "<c r=\"B3\" t=\"str\"><f>\"\"</f><v></v></c><c r=\"C3\" t=\"e\"><v> #GETTING_DATA </v></c></row>"
           "<row r=\"4\"><c r=\"A4\" t=\"b\"><v>0</v></c><c r=\"B4\"><f>1+1</f><v>2</v></c>"
           "<c r=\"C4\" t=\"e\"><v>#SPILL!</v></c></row>"),
       "TABLE\tT\nCOL\ta\tF2\tF3\nROW\tN:1.5\tB:1\tX:7\nROW\tT:xy\tT:\tX:43\nROW\tB:0\tN:2\tX:42\n"},
      {"shared strings: plain, rich text runs, escapes", sharedStrings,
       "TABLE\tT\nCOL\tplain\trich runs joined\tF3\n"
       "ROW\tT:line\\r\\nbreak _x0041_ \xF0\x9F\x98\x80 \xEF\xBF\xBDx\tE\tT:rich runs joined\n"},
      {"inline rich text and a formula string with an escape",
       Sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c>"
             "<c r=\"B1\" t=\"str\"><f>CHAR(13)</f><v>a_x000D_b</v></c></row><row r=\"2\"><c "
             "r=\"A2\"><v>1</v></c></row>"),
       "TABLE\tT\nCOL\tinline\ta\\rb\tF3\nROW\tN:1\tE\tE\n"},
      {"cells and rows without references follow the one before",
       Sheet("<row><c><v>1</v></c><c r=\"C1\"><v>3</v></c></row><row><c/><c><v>5</v></c></row>"
             "<row r=\"4\"><c><v>7</v></c><c><v>8</v></c><c><v>9</v></c><c><v>10</v></c></row>"),
       "TABLE\tT\nCOL\t1\tF2\t3\nROW\tE\tN:5\tE\nROW\tE\tE\tE\nROW\tN:7\tN:8\tN:9\n"},
      {"shared formulas give their cached values",
       Sheet(kHeader +
             "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" ref=\"A2:A4\" si=\"0\">ROW()</f><v>2</v></c></row>"
             "<row r=\"3\"><c r=\"A3\"><f t=\"shared\" si=\"0\"/><v>3</v></c></row>"
             "<row r=\"4\"><c r=\"A4\"><f t=\"shared\" si=\"0\"/><v>4</v></c></row>"),
       "TABLE\tT\nCOL\ta\tF2\tF3\nROW\tN:2\tE\tE\nROW\tN:3\tE\tE\nROW\tN:4\tE\tE\n"},
      {"records end at the last used row, formatted cells are not used",
       Sheet(kHeader + "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" s=\"1\"/></row>"
                       "<row r=\"3\"><c r=\"E3\"><v>9</v></c></row><row r=\"4\"><c r=\"A4\" s=\"1\"/></row>"),
       "TABLE\tT\nCOL\ta\tF2\tF3\nROW\tN:1\tE\tE\nROW\tE\tE\tE\n"},
      {"a cell of a later row written before the area's own does not end the area",
       Sheet(kHeader + "<row r=\"2\"><c r=\"E7\"><v>9</v></c><c r=\"A2\"><v>1</v></c></row>"
                       "<row r=\"3\"><c r=\"B3\"><v>2</v></c></row>"),
       "TABLE\tT\nCOL\ta\tF2\tF3\nROW\tN:1\tE\tE\nROW\tE\tN:2\tE\nROW\tE\tE\tE\n"},
      {"dates by built-in and custom formats; percent is no date", dates,
       "TABLE\tT\nCOL\t40000\t40000.5\t0.25\nROW\tD:1\tN:2.5\tD:40000.5\n"},
      {"the 1904 date system shifts date cells, not ISO dates", dates1904,
       "TABLE\tT\nCOL\t41462\t41462.5\t1462.25\nROW\tD:1463\tN:2.5\tD:40000.5\n"},
      {"a prefixed main namespace", prefixed, "TABLE\tT\nCOL\tF1\tx\tF3\n"},
      {"a macro-enabled template",
       With(Sheet(kHeader), &Xlsx::contentType, "application/vnd.ms-excel.template.macroEnabled.main+xml"),
       "TABLE\tT\nCOL\ta\tF2\tF3\n"},
      {"names: quoted sheets, sheet scope, whole columns, workbook scope wins; others are no tables",
       [] {
         Xlsx x;
         x.sheets = {{"O'Brien", "<row r=\"2\"><c r=\"B2\"><v>1</v></c></row>"},
                     {"Other", "<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>"}};
         x.names =
             "<definedName name=\"Q\">'O''Brien'!$B$2</definedName>"
             "<definedName name=\"dup\" localSheetId=\"0\">'O''Brien'!$B$2</definedName>"
             "<definedName name=\"DUP\">Other!$A:$A</definedName>"
             "<definedName name=\"local\" localSheetId=\"1\">$A$1</definedName>"
             "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">'O''Brien'!$A$1:$B$2</definedName>"
             "<definedName name=\"missing\">Nowhere!$A$1</definedName>"
             "<definedName name=\"ext\">[1]Other!$A$1</definedName>"
             "<definedName name=\"union\">Other!$A$1,Other!$B$1</definedName>"
             "<definedName name=\"const\">0.5</definedName>"
             "<definedName name=\"ref\">#REF!</definedName>";
         return x;
       }(),
       "TABLE\tQ\nCOL\t1\nTABLE\tDUP\nCOL\t2\nTABLE\tlocal\nCOL\t2\n"},
      // Hostile content.
      {"shared string index out of range", Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"),
       "ERROR shared string index 7 out of range in sheet 'S'"},
      {"a table of every cell of the sheet, its last cell used",
       With(Sheet("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"), &Xlsx::names,
            "<definedName name=\"T\">S!$A$1:$XFD$1048576</definedName>"),
       "ERROR table T is too large: 1048575 rows of 16384 columns"},
      {"a table of every cell of an empty sheet",
       With(Sheet(""), &Xlsx::names, "<definedName name=\"T\">S!$1:$1048576</definedName>"), nullptr},
      {"more shared strings than a file of its size may hold",
       With(Sheet(kHeader), &Xlsx::sharedStrings,
            [] {
              std::string s;
              for (int i = 0; i < 1200000; ++i) s += "<si/>";
              return s;
            }()),
       "ERROR too many shared strings for the size of the workbook"},
      {"a bad cell reference", Sheet("<row><c r=\"A0\"><v>1</v></c></row>"), "ERROR bad cell reference 'A0'"},
      {"a row beyond the sheet", Sheet("<row r=\"1048577\"/>"), "ERROR row number 1048577 out of range"},
      {"an entity bomb in a sheet", Sheet("</sheetData><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">]><sheetData>"),
       "ERROR XML part xl/worksheets/sheet1.xml, line 1:"},
      {"deep nesting",
       Sheet(std::string(300 * 3, ' ')
                 .replace(0, 900,
                          [] {
                            std::string s;
                            for (int i = 0; i < 300; ++i) s += "<a>";
                            return s;
                          }())),
       "ERROR XML part xl/worksheets/sheet1.xml, line 1: elements nested more than 256 deep"},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes = c.xlsx.Build();
    const std::string got = ReadAll(bytes);
    if (!c.dump) {
      EXPECT_EQ(got.rfind("TABLE\tT\nCOL\tF1\tF2\tF3\tF4", 0), 0u) << c.what << ": " << got.substr(0, 200);
      continue;
    }
    if (std::string(c.dump).rfind("ERROR ", 0) == 0) {
      EXPECT_EQ(got.rfind(c.dump, 0), 0u) << c.what << ": " << got;
    } else {
      EXPECT_EQ(got, c.dump) << c.what;
      EXPECT_EQ(ReadAll(bytes, true), got) << c.what << " (texts deferred)";
    }
  }
}

}  // namespace
}  // namespace zumt::spreadsheet
