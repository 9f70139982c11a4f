// OpenDocument spreadsheets built by hand around one trap each: repeated
// rows and cells (inside the table's area and far outside it), covered
// cells, paragraph white space, named ranges and expressions, sheet names
// that need quotes, and hostile content.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/spreadsheet/workbook.h"
#include "tests/spreadsheet/xls/biff_test_util.h"
#include "tests/spreadsheet/ods/ods_builder.h"
#include "tests/spreadsheet/zip_builder.h"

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

// The header row the traps' tables share: "A", "B", "C".
const std::string kHeader = Row(Str("A") + Str("B") + Str("C"));
// Appended after the last used row in several traps; each of them expects no extra records from
// it, so whatever it adds to a sheet must read as empty.
const std::string kEndOfSheet = EndOfSheet();

// One case of the table-driven test below: the document, the name to read, and what reading it
// must give.
struct Trap {
  // Handed to SCOPED_TRACE, so every failed expectation names the trap it came from.
  const char* what;
  // The text passed to Ods, which builds and opens the document; most traps build it with Content.
  std::string content;
  // The name passed to ReadTable; every trap here reads "T".
  const char* table;
  // The ERROR form is matched as a substring after its six-character prefix, not as the whole
  // message.
  std::string dump;  // the table as table-dump prints it, or "ERROR <part of the message>"
};

// The table read twice from one opening: the first read takes the cells the
// opening pass kept of its sheet, the second parses the sheet's XML again;
// both must agree, failures included. The table's dump, or "ERROR " and the
// message.
std::string ReadTwice(const std::string& content, const std::string& table) {
  // Declared outside the try so that both reads below can use the workbook once it opens.
  std::unique_ptr<Workbook> wb;
  try {
    // A failure here returns at once, so neither read runs and the caller compares the error like
    // any dump.
    wb = Ods(content);
  } catch (const SpreadsheetError& e) {
    return std::string("ERROR ") + e.what();
  }
  // One result per read, filled in the same order as the reads, then compared.
  std::string got[2];
  for (std::string& g : got) {
    try {
      // Each read catches its own error, so a read that fails while the other succeeds shows up as
      // a mismatch rather than ending the test.
      g = testutil::Dump(wb->ReadTable(table));
    } catch (const SpreadsheetError& e) {
      g = std::string("ERROR ") + e.what();
    }
  }
  // EXPECT, not ASSERT, so the trap's own check still runs and both failures are reported.
  EXPECT_EQ(got[0], got[1]) << "kept cells against the sheet's XML";
  // The first read's result stands for both; when they differ, the line above has already failed.
  return got[0];
}

TEST(OdsTraps, EachReadsAsTheFormatMeansIt) {
  // The start of every dump of "T" over the shared header: the TABLE line names the table and the
  // COL line holds the header row's texts. Traps whose area covers other columns spell their dumps
  // out in full.
  const std::string abc = "TABLE\tT\nCOL\tA\tB\tC\n";
  const Trap traps[] = {
      {"repeated cells and rows inside the area are expanded",
       Content(Sheet("S", kHeader +
                              Row(Num("1", R"( table:number-columns-repeated="2")") + Str("x"),
                                  R"( table:number-rows-repeated="2")") +
                              kEndOfSheet) +
               Names(Range("T", "$S.$A$1:.$C$5"))),
       "T", abc + "ROW\tN:1\tN:1\tT:x\nROW\tN:1\tN:1\tT:x\n"},
      {"a cell repeated past the area fills only the area's columns",
       Content(Sheet("S", kHeader + Row(Num("7", R"( table:number-columns-repeated="16384")"))) +
               Names(Range("T", "$S.$B$1:.$C$9"))),
       "T", "TABLE\tT\nCOL\tB\tC\nROW\tN:7\tN:7\n"},
      {"a million repeated rows below the area cost nothing",
       Content(Sheet("S", kHeader + Row(Str("r")) +
                              Row(Num("5", R"( table:number-columns-repeated="16384")"),
                                  R"( table:number-rows-repeated="1048000")")) +
               Names(Range("T", "$S.$A$1:.$C$2"))),
       "T", abc + "ROW\tT:r\tE\tE\n"},
      {"a million repeated empty rows inside the area are no records",
       Content(Sheet("S", kHeader + Row(Str("r")) + kEndOfSheet) + Names(Range("T", "$S.$A$1:.$C$1048576"))),
       "T", abc + "ROW\tT:r\tE\tE\n"},
      {"rows above the area, repeated, shift it",
       Content(Sheet("S", Row(Num("9"), R"( table:number-rows-repeated="4")") + kHeader + Row(Str("r"))) +
               Names(Range("T", "$S.$A$5:.$C$6"))),
       "T", abc + "ROW\tT:r\tE\tE\n"},
      {"a used cell beside the area extends the records",
       Content(Sheet("S", kHeader + Row(Str("r")) + Row(Empty() + Empty() + Empty() + Num("1")) +
                              Row(Empty(R"( table:number-columns-repeated="9")") + Str("far"))) +
               Names(Range("T", "$S.$A$1:.$C$9"))),
       "T", abc + "ROW\tT:r\tE\tE\nROW\tE\tE\tE\nROW\tE\tE\tE\n"},
      {"a used row below the area makes the area's empty last rows records",
       Content(Sheet("S", kHeader + Row(Str("r")) + Row(Empty(), R"( table:number-rows-repeated="3")") +
                              Row(Str("below"))) +
               Names(Range("T", "$S.$A$1:.$C$4"))),
       "T", abc + "ROW\tT:r\tE\tE\nROW\tE\tE\tE\nROW\tE\tE\tE\n"},
      {"only formatted cells do not count as used",
       Content(Sheet("S", kHeader + Row(Str("r")) +
                              Row(R"(<table:table-cell table:style-name="ce1"/>)",
                                  R"( table:number-rows-repeated="3")")) +
               Names(Range("T", "$S.$A$1:.$C$9"))),
       "T", abc + "ROW\tT:r\tE\tE\n"},
      {"covered cells are empty, whatever they hold",
       Content(
           Sheet("S",
                 kHeader + Row(Str("merged", R"( table:number-columns-spanned="2")") +
                               R"(<table:covered-table-cell office:value-type="float" office:value="9"/>)" +
                               Num("3"))) +
           Names(Range("T", "$S.$A$1:.$C$2"))),
       "T", abc + "ROW\tT:merged\tE\tN:3\n"},
      {"text:s, text:tab, text:line-break and paragraphs; other white space collapses",
       Content(
           Sheet(
               "S",
               kHeader +
                   Row(R"(<table:table-cell office:value-type="string"><text:p>  a<text:s text:c="3"/>b )"
                       R"(<text:tab/>c<text:line-break/>d</text:p><text:p>e <text:span>  f</text:span>)"
                       "\n g </text:p><office:annotation><text:p>note</text:p></office:annotation>"
                       "</table:table-cell>" +
                       Str("<text:s/>x") +
                       R"(<table:table-cell office:value-type="string"><text:p/><text:p/></table:table-cell>)")) +
           Names(Range("T", "$S.$A$1:.$C$2"))),
       "T", abc + "ROW\tT:a   b \\tc\\nd\\ne f g \tT: x\tT:\\n\n"},
      {"white space collapses alike in long runs of text, blanks falling anywhere in them",
       Content(Sheet("S", kHeader +
                              Row(Str("           abcdefg  hijklmnop\t\tqrstuvwxyz0123456789 \n\r "
                                      "Раздел 7, строка 23:\tзадолженность  ") +
                                  Str("b") + Num("2")) +
                              Row(Str("\t\t\t\t\t\t\t\t\t") + Str("12345678 12345678  1234567\t") + Str("x"))) +
               Names(Range("T", "$S.$A$1:.$C$3"))),
       "T",
       abc + "ROW\tT:abcdefg hijklmnop qrstuvwxyz0123456789 Раздел 7, строка 23: задолженность \tT:b\tN:2\n"
             "ROW\tT:\tT:12345678 12345678 1234567 \tT:x\n"},
      {"typed values and the cached results of formulas",
       Content(
           Sheet(
               "S",
               kHeader +
                   Row(R"(<table:table-cell office:value-type="date" office:date-value="2009-03-05T18:00:00"/>)"
                       R"(<table:table-cell office:value-type="time" office:time-value="PT13H30M00S"/>)"
                       R"(<table:table-cell office:value-type="boolean" office:boolean-value="false"/>)") +
                   Row(R"(<table:table-cell office:value-type="currency" office:currency="RUB" office:value="12.5"/>)"
                       R"(<table:table-cell office:value-type="percentage" office:value="0.25"/>)"
                       R"(<table:table-cell table:formula="of:=1/0" office:value-type="string" )"
                       R"(office:string-value="" calcext:value-type="error"><text:p>#DIV/0!</text:p></table:table-cell>)") +
                   Row(R"(<table:table-cell table:formula="of:=&quot;&quot;"><text:p/></table:table-cell>)"
                       R"(<table:table-cell office:value-type="string" office:string-value="Код 1"><text:p>shown</text:p></table:table-cell>)"
                       R"(<table:table-cell office:value-type="float" office:value="not a number"><text:p>12,5</text:p></table:table-cell>)")) +
           Names(Range("T", "$S.$A$1:.$C$4"))),
       "T", abc + "ROW\tD:39877.75\tD:0.5625\tB:0\nROW\tN:12.5\tN:0.25\tX:7\nROW\tT:\tT:Код 1\tT:12,5\n"},
      {"rows in header-row and row groups count in sheet order",
       Content(Sheet("S", "<table:table-header-rows>" + kHeader +
                              "</table:table-header-rows><table:table-row-group>" + Row(Str("1")) +
                              "<table:table-row-group>" + Row(Str("2")) +
                              "</table:table-row-group></table:table-row-group>") +
               Names(Range("T", "$S.$A$1:.$C$3"))),
       "T", abc + "ROW\tT:1\tE\tE\nROW\tT:2\tE\tE\n"},
      {"a quoted sheet name with a quote, a blank and a dot",
       Content(Sheet("S", "") + Sheet("O'Brien 2.1", kHeader + Row(Str("r"))) +
               Names(Range("T", "$'O''Brien 2.1'.$A$1:.$C$2"))),
       "T", abc + "ROW\tT:r\tE\tE\n"},
      {"a sheet's own named range, and a named expression that is a plain range",
       Content(
           Sheet("S", kHeader + Row(Str("r")) +
                          Names(Range("Own", ".$A$1:.$B$2") +
                                R"(<table:named-expression table:name="T" table:base-cell-address="$S.$A$1" )"
                                R"(table:expression="of:[$S.$A$1:.$C$2]"/>)"))),
       "T", abc + "ROW\tT:r\tE\tE\n"},
      {"a workbook-scope name wins over a sheet's own of the same spelling",
       Content(Sheet("S", kHeader + Row(Str("r")) + Names(Range("t", "$S.$A$1:.$A$2"))) +
               Names(Range("T", "$S.$A$1:.$C$2"))),
       "T", abc + "ROW\tT:r\tE\tE\n"},
      {"a named expression that is a formula is no table",
       Content(Sheet("S", kHeader) +
               Names(R"(<table:named-expression table:name="T" table:base-cell-address="$S.$A$1" )"
                     R"(table:expression="of:[$S.$A$1]+1"/>)")),
       "T", "ERROR no table named T"},
      {"a named range to a missing sheet is no table",
       Content(Sheet("S", kHeader) + Names(Range("T", "$Gone.$A$1:.$C$2"))), "T", "ERROR no table named T"},
      {"a table larger than the limits is refused, not built",
       Content(Sheet("S", kHeader + Row(Num("1", R"( table:number-columns-repeated="3")"),
                                        R"( table:number-rows-repeated="1048575")")) +
               Names(Range("T", "$S.$A$1:.$C$1048576"))),
       "T", "ERROR too large"},
      {"spaces beyond the limit on a table's text are refused",
       Content(Sheet("S", kHeader + Row(Str(R"(<text:s text:c="4000000000"/>)"))) +
               Names(Range("T", "$S.$A$1:.$C$2"))),
       "T", "ERROR too much text"},
      {"a long text repeated across a wide area is refused before it is copied",
       Content(Sheet("S", kHeader + Row(Str(R"(<text:s text:c="20000000"/>)", R"( table:number-columns-repeated="16384")"))) +
               Names(Range("T", "$S.$A$1:.$XFD$2"))),
       "T", "ERROR too much text"},
      {"an error result that a writer without LibreOffice's value type stores as a text is the error",
       Content(Sheet("S", kHeader +
                              Row(Formula("of:=1/0", R"( office:value-type="string" office:string-value="#DIV/0!")") +
                                  Formula("of:=NA()", R"( office:value-type="string")", "<text:p>#N/A</text:p>") +
                                  Formula("of:=&quot;#N/A&quot;", R"( office:value-type="string" )"
                                                                  R"(office:string-value="#N/A" calcext:value-type="string")"))) +
               Names(Range("T", "$S.$A$1:.$C$2"))),
       "T", abc + "ROW\tX:7\tX:42\tT:#N/A\n"},
      {"a document type declaration is refused (no entity is ever declared)",
       R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]>)" +
           Content(Sheet("S", kHeader) + Names(Range("T", "$S.$A$1:.$C$2"))).substr(38),
       "T", "ERROR document type declarations are not allowed"},
  };
  // Every trap opens its own workbook in ReadTwice, so no state carries from one trap to the next.
  for (const Trap& t : traps) {
    SCOPED_TRACE(t.what);
    std::string got = ReadTwice(t.content, t.table);
    // A starts-with test: rfind from position 0 can only match at position 0.
    if (t.dump.rfind("ERROR ", 0) == 0) {
      // substr(6) drops "ERROR ", so "ERROR too large" passes for any message that contains "too
      // large", including one that also names the sheet.
      EXPECT_NE(got.find(t.dump.substr(6)), std::string::npos) << got;
    } else {
      // A table is compared exactly, line by line, including the TABLE and COL lines.
      EXPECT_EQ(got, t.dump);
    }
  }
}

// Tables on the first, a middle and the last of several sheets, behind
// settings and large sheets with their own namespace declarations, names
// and comments: reading one passes over the sheets before it unparsed.
TEST(OdsTraps, TablesOnEverySheetReadBehindLargeSheets) {
  // Filler for the sheets passed over: 3000 rows, each holding a text and a number.
  std::string bulk;
  // Row i holds "filler i" and i; so the "Own" range A1:B2 on Big sees "filler 0" and 0 as its
  // header, and "filler 1" and 1 as its only record.
  for (int i = 0; i < 3000; ++i) bulk += Row(Str("filler " + std::to_string(i)) + Num(std::to_string(i)));
  // Laid out in this order: settings and a comment before the first sheet; Big, written by hand
  // with its own namespace, an unknown element and its own named range; a comment; Mid; More, with
  // bulk only; and Last, whose header sits below a row. The workbook names come last.
  const std::string content =
      Content(R"(<table:calculation-settings table:automatic-find-labels="false"/><!-- settings -->)" +
              Sheet("Первый", kHeader + Row(Str("one"))) +
              R"(<table:table table:name="Big" xmlns:x="urn:x"><x:extra/>)" + bulk +
              Names(Range("Own", "$Big.$A$1:.$B$2")) + "</table:table><!-- between -->\n" +
              Sheet("Mid", kHeader + Row(Str("two") + Num("2"))) + Sheet("More", bulk) +
              Sheet("Last", Row(Num("9")) + kHeader +
                                Row(Str("three"), R"( table:number-rows-repeated="2")") + kEndOfSheet) +
              Names(Range("First", "$'Первый'.$A$1:.$C$2") + Range("Middle", "$Mid.$A$1:.$C$2") +
                    Range("LastT", "$Last.$A$2:.$C$4")));
  // 4 << 16 is 262,144 bytes.
  ASSERT_GT(content.size(), std::size_t{4} << 16);  // the sheets passed over span several inflated pieces
  // Opened once, so the later reads all share one workbook, and each one comes after the others
  // have passed over the sheets.
  const auto wb = Ods(content);
  // Big's own name comes first, where it stands in the document, followed by the workbook names in
  // their written order.
  EXPECT_EQ(wb->TableNames(), (std::vector<std::string>{"Own", "First", "Middle", "LastT"}));
  // No TABLE line here, since the table's name differs from one read to the next.
  const std::string abc = "COL\tA\tB\tC\n";
  EXPECT_EQ(testutil::Dump(wb->ReadTable("First")), "TABLE\tFirst\n" + abc + "ROW\tT:one\tE\tE\n");
  EXPECT_EQ(testutil::Dump(wb->ReadTable("Middle")), "TABLE\tMiddle\n" + abc + "ROW\tT:two\tN:2\tE\n");
  // LastT starts at row 2, past the lone 9, so row 2 is its header; the repeated "three" row fills
  // rows 3 and 4 as two records.
  EXPECT_EQ(testutil::Dump(wb->ReadTable("LastT")),
            "TABLE\tLastT\n" + abc + "ROW\tT:three\tE\tE\nROW\tT:three\tE\tE\n");
  // Big's first filler row is the header here, so a text and a number become column names.
  EXPECT_EQ(testutil::Dump(wb->ReadTable("Own")), "TABLE\tOwn\nCOL\tfiller 0\t0\nROW\tT:filler 1\tN:1\n");
}

// Names before the sheets, after them in another order than theirs, a
// sheet's own, and one inside a sheet naming a later sheet: whichever table
// of a sheet is read first takes the cells the opening pass kept, the
// others parse the sheet again, and every order of reading gives the same
// tables.
TEST(OdsTraps, NamesAnywhereReadTheSameInEveryOrder) {
  // An address with no sheet before the dot; as the expected dump of "Own" shows, it resolves on
  // sheet B, where it is declared.
  const std::string own = R"(<table:named-range table:name="Own" table:cell-range-address=".$A$1:.$B$2"/>)";
  // "Early" comes before any sheet and points at B; "Ahead" sits inside A and points at the later
  // C. The trailing names run C, A, B, which is not the sheets' order.
  const std::string content = Content(
      Names(Range("Early", "$B.$A$1:.$B$2")) +
      Sheet("A", kHeader + Row(Str("a")) + Names(Range("Ahead", "$C.$A$2:.$B$3"))) +
      Sheet("B", kHeader + Row(Str("b") + Num("2")) + Names(own)) +
      Sheet("C", Row(Num("9")) + kHeader + Row(Str("c"), R"( table:number-rows-repeated="2")") + kEndOfSheet) +
      Names(Range("OnC", "$C.$A$2:.$C$4") + Range("OnA", "$A.$A$1:.$C$2") + Range("OnB", "$B.$A$1:.$C$2")));
  const std::string abc = "COL\tA\tB\tC\n";
  // Listed in the order TableNames must give: document order, so "Early", "Ahead", "Own", then the
  // trailing three as written. "Ahead" covers C's rows 2 and 3, so its header is A, B and its
  // record is "c" and empty.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Early", "COL\tA\tB\nROW\tT:b\tN:2\n"},
      {"Ahead", "COL\tA\tB\nROW\tT:c\tE\n"},
      {"Own", "COL\tA\tB\nROW\tT:b\tN:2\n"},
      {"OnC", abc + "ROW\tT:c\tE\tE\nROW\tT:c\tE\tE\n"},
      {"OnA", abc + "ROW\tT:a\tE\tE\n"},
      {"OnB", abc + "ROW\tT:b\tN:2\tE\n"},
  };
  std::vector<std::string> names;
  // The expected name order is taken from this single list, so it cannot drift from the dumps.
  for (const auto& [name, dump] : expected) names.push_back(name);
  // A separate workbook, so listing the names leaves no read state behind for the passes below.
  EXPECT_EQ(Ods(content)->TableNames(), names);
  // Reversing the order changes which table reads each sheet first. Sheet B, for example, is first
  // read through "Early" going forward and through "OnB" going backward.
  for (const bool backwards : {false, true}) {
    SCOPED_TRACE(backwards ? "last to first" : "first to last");
    // A fresh workbook for each pass, so each sheet's first read in the pass again finds the cells
    // the opening pass kept.
    const auto wb = Ods(content);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // With six entries, i = 0 read backward picks index 5, "OnB".
      const auto& [name, dump] = expected[backwards ? expected.size() - 1 - i : i];
      EXPECT_EQ(testutil::Dump(wb->ReadTable(name)), "TABLE\t" + name + "\n" + dump);
    }
  }
}

// content.xml is parsed whole as the document opens, so a fault anywhere
// in it, in a sheet no table reads or after the last table's rows, fails
// the opening, before any table is read.
TEST(OdsTraps, AFaultAnywhereInContentFailsTheOpening) {
  // A well-formed sheet with the table's rows, shared by the cases so that each fault is the only
  // difference from a document that opens.
  const std::string table = Sheet("S", kHeader + Row(Str("r")));
  const std::string names = Names(Range("T", "$S.$A$1:.$C$2"));
  const struct {
    const char* what;
    std::string content;
    // A substring the message must contain; it names the XML fault, so a case fails if the opening
    // fails for some other reason.
    const char* detail;
  } cases[] = {
      {"a sheet after the table's",
       Content(table + R"(<table:table table:name="X"><table:table-row></table:table>)" + names), "mismatched tag"},
      {"a sheet before the table's, inside a cell's annotation",
       Content(Sheet("X", Row("<table:table-cell><office:annotation><text:p>&bogus;</text:p></office:annotation>"
                              "</table:table-cell>")) +
               table + names),
       "undefined entity"},
      {"the table's sheet, below its rows",
       Content(Sheet("S", kHeader + Row(Str("r")) + kEndOfSheet +
                              Row(R"(<table:table-cell table:style-name="a" table:style-name="b"/>)")) +
               names),
       "duplicate attribute"},
      {"the names after the sheets", Content(table + Names(Range("T", "$S.$A$1:.$C$2") + "<x:y/>")),
       "unbound prefix"},
  };
  // Each case opens its own workbook and reads no table, so any error can only come from the
  // opening.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Ods(c.content);
      // Reached only if the fault went unnoticed while opening.
      ADD_FAILURE() << "opened";
    } catch (const SpreadsheetError& e) {
      // Both the kind and the message are checked: a fault in content.xml counts as a damaged
      // document.
      EXPECT_EQ(e.Kind(), ErrorKind::Damaged);
      EXPECT_NE(std::string(e.what()).find(c.detail), std::string::npos) << e.what();
    }
  }
}

// A sheet of 16,384 x 1,048,576 repeated empties under a name that spans it
// all, and nesting far deeper than any document's: both end at once.
TEST(OdsTraps, HostileShapesEndQuickly) {
  // A single clock covers the huge sheet and the deep nesting alike; the limit is checked at the
  // end.
  const auto start = std::chrono::steady_clock::now();
  // XFD is column 16,384, so the name spans the whole grid, while the sheet holds only the two
  // trailing pieces.
  const auto whole =
      Ods(Content(Sheet("S", kEndOfSheet + kEndOfSheet) + Names(Range("T", "$S.$A$1:.$XFD$1048576"))));
  // Zero records. Work that grew with the area's size would show up as the time limit failing
  // below.
  EXPECT_EQ(whole->ReadTable("T").rows.size(), 0u);
  std::string deep;
  // 100,000 opening tags that are never closed.
  for (int i = 0; i < 100000; ++i) deep += "<text:span>";
  try {
    // The cell and paragraph are never closed either. Since the message must mention nesting, the
    // depth limit has to stop the parse before the unclosed end is reached.
    Ods(Content(Sheet("S", Row("<table:table-cell><text:p>" + deep))));
    ADD_FAILURE() << "nesting accepted";
  } catch (const SpreadsheetError& e) {
    EXPECT_NE(std::string(e.what()).find("nested"), std::string::npos) << e.what();
  }
  // Five seconds for both shapes together.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A document saved with a password to open it says so, rather than that
// its content is not well-formed.
TEST(OdsTraps, AnEncryptedDocumentIsNamedAsSuch) {
  // The entry for content.xml carries encryption-data; this is the only sign of encryption the
  // document gives.
  const std::string manifest =
      R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)"
      R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml">)"
      R"(<manifest:encryption-data manifest:checksum-type="SHA1/1K" manifest:checksum="AAAA"/>)"
      R"(</manifest:file-entry></manifest:manifest>)";
  try {
    // Built with MakeZip rather than Ods, so the archive holds exactly these three parts, with a
    // content.xml whose bytes are not XML.
    Workbook::FromBytes(
        testutil::MakeZip({ZipEntry("mimetype", kMime, false), ZipEntry("content.xml", "\x8f\x01 not XML"),
                           ZipEntry("META-INF/manifest.xml", manifest)}));
    ADD_FAILURE() << "opened";
  } catch (const SpreadsheetError& e) {
    // Compared whole rather than as a substring, so the message must say encryption, not a parse
    // error.
    EXPECT_STREQ(e.what(), "unsupported format: OpenDocument spreadsheet encrypted with a password");
  }
}

}  // namespace
}  // namespace zumt::spreadsheet
