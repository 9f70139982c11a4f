// The two formula text dialects (Office Open XML <f>, OpenDocument table:formula) parsed into the one tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/formula/expression_draft.h"
#include "platform/formula/text_parser.h"
#include "platform/spreadsheet/ods/openformula.h"
#include "platform/spreadsheet/xlsx/formula_text.h"
#include "tests/formula/catalogue_file.h"
#include "tests/formula/sexpr.h"

namespace zumt::formula {
namespace {

using testutil::ToSexpr;

struct Case {
  const char* text;
  const char* tree;
};

std::string Xlsx(std::string_view text) { return ToSexpr(spreadsheet::xlsx::ParseFormula(text)); }
std::string Ods(std::string_view text) { return ToSexpr(spreadsheet::ods::ParseFormula(text)); }

void ExpectTrees(std::string (*parse)(std::string_view), std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.tree) << "formula: " << c.text;
}

TEST(XlsxFormulaText, ReadsValuesReferencesNamesAndCalls) {
  ExpectTrees(Xlsx, {
      {"1", "1"},
      {"1.5E-3", "0.0015"},
      {".5", "0.5"},
      {"1e-999", "0"},  // too small to hold: 0, as spreadsheet programs read it
      {"\"a\"\"b\"", "\"a\"b\""},
      {"\"Итого: \"&A1", "(& \"Итого: \" A1)"},
      {"TRUE", "TRUE"},
      {"false", "FALSE"},
      {"TRUE()", "(TRUE)"},
      {"#DIV/0!", "#DIV/0!"},
      {"#N/A", "#N/A"},
      {"#NAME?", "#NAME?"},
      {"SUM(B2:B5)", "(SUM B2:B5)"},
      {"sum(a1:b2)", "(SUM A1:B2)"},
      {"B5:A1", "A1:B5"},
      {"$B$5:A1", "A1:$B$5"},  // corners ordered, each keeps its own flags
      {"Sheet2!A1", "'Sheet2'!A1"},
      {"Титульный!B5", "'Титульный'!B5"},
      {"'Титульный лист'!$B$5", "'Титульный лист'!$B$5"},
      {"'O''Brien'!A1:B2", "'O'Brien'!A1:B2"},
      {"'''Q''1'''!A1", "''Q'1''!A1"},  // doubled quotes at both ends and inside
      {"'Лист 1'!$A$1:B2+'Лист 1'!C3", "(+ 'Лист 1'!$A$1:B2 'Лист 1'!C3)"},
      {"A:A", "A$1:A$1048576"},
      {"$B:$C", "$B$1:$C$1048576"},
      {"1:1", "$A1:$XFD1"},
      {"Sheet2!3:$5", "'Sheet2'!$A3:$XFD$5"},
      {"XFD1048576", "XFD1048576"},
      {"XFE1", "(name XFE1)"},  // beyond the last column: a name
      {"Total", "(name Total)"},
      {"Sheet2!Total", "(name 'Sheet2'!Total)"},
      {"_xlfn.IFNA(A1,0)", "(IFNA A1 0)"},
      {"_xlfn._xlws.SORT(A1:A3)", "(SORT A1:A3)"},
      {"LOG10(100)", "(LOG10 100)"},
      {"IF(A1,,2)", "(IF A1 _ 2)"},
      {"IF(A1,)", "(IF A1 _)"},
      {"SUM()", "(SUM)"},
      {"SUM( )", "(SUM)"},
      {" SUM( A1 , 2 )\r\n+ 1 ", "(+ (SUM A1 2) 1)"},
      {"#REF!", "#REF!"},
      {"Sheet1!#REF!", "#REF!"},
      {"sheet1!#ref!+1", "(+ #REF! 1)"},
      {"#REF!A1+1", "(+ #REF! 1)"},
      {"5.1+5.2=10.3", "(= (+ 5.1 5.2) 10.3)"},
      {"IF(C2-SUM(C3:C6)<>0,1,0)", "(IF (<> (- C2 (SUM C3:C6)) 0) 1 0)"},
  });
}

TEST(XlsxFormulaText, FollowsSpreadsheetPrecedenceAndAssociativity) {
  ExpectTrees(Xlsx, {
      {"-2^2", "(^ (neg 2) 2)"},  // unary minus binds tighter than ^: 4
      {"2^-2", "(^ 2 (neg 2))"},
      {"2^3^2", "(^ (^ 2 3) 2)"},  // left to right: 64
      {"1+2*3", "(+ 1 (* 2 3))"},
      {"(1+2)*3", "(* (+ 1 2) 3)"},
      {"1-2-3", "(- (- 1 2) 3)"},
      {"8/4/2", "(/ (/ 8 4) 2)"},
      {"-A1%", "(% (neg A1))"},
      {"50%^2", "(^ (% 50) 2)"},
      {"2*3%%", "(* 2 (% (% 3)))"},
      {"1+2&3", "(& (+ 1 2) 3)"},
      {"\"a\"&1=\"a1\"", "(= (& \"a\" 1) \"a1\")"},
      {"1<2=TRUE", "(= (< 1 2) TRUE)"},
      {"A1<=B1>=C1<>D1", "(<> (>= (<= A1 B1) C1) D1)"},
      {"--A1", "(neg (neg A1))"},
      {"+A1", "(pos A1)"},
      {"1--1", "(- 1 (neg 1))"},
      {"1=-1", "(= 1 (neg 1))"},
      {"-(1+2)^2*3", "(* (^ (neg (+ 1 2)) 2) 3)"},
  });
}

TEST(XlsxFormulaText, LeavesWhatTheModelLacksUncomputable) {
  ExpectTrees(Xlsx, {
      {"{1,2}", "(uncomputable \"array constant\")"},
      {"SUM({1,2})+1", "(uncomputable \"array constant\")"},
      {"[1]Sheet1!A1", "(uncomputable \"reference to another workbook\")"},
      {"'[1]Sheet 1'!A1", "(uncomputable \"reference to another workbook\")"},
      {"Sheet1:Sheet3!A1", "(uncomputable \"reference over several sheets\")"},
      {"'Sheet 1:Sheet 3'!A1", "(uncomputable \"reference over several sheets\")"},
      {"SUM(A1:B2 B1:C3)", "(uncomputable \"intersection of references\")"},
      {"SUM((A1,B1))", "(uncomputable \"union of references\")"},
      {"A1,B1", "(uncomputable \"union of references\")"},
      {"Table1[Col]", "(uncomputable \"structured table reference\")"},
      {"SUM(Table1[[#This Row],[Col]])", "(uncomputable \"structured table reference\")"},
      {"R1C1", "(uncomputable \"R1C1 reference\")"},
      {"RC[-1]*2", "(uncomputable \"R1C1 reference\")"},
      {"A1:INDEX(B:B,2)", "(uncomputable \"range operator between expressions\")"},
      {"#SPILL!", "(uncomputable \"error value #SPILL! outside the model\")"},
      {"", "(uncomputable \"empty formula\")"},
      {"SUM(1", "(uncomputable \"formula ends early\")"},
      {"1+", "(uncomputable \"formula ends where an operand is expected\")"},
      {"\"abc", "(uncomputable \"text without its closing quote\")"},
      {"1e999", "(uncomputable \"number out of range\")"},
      {"1e", "(uncomputable \"number with an empty exponent\")"},
      {"(1", "(uncomputable \"formula ends early\")"},
      {"1)", "(uncomputable \"unbalanced parenthesis\")"},
      {"SUM(,", "(uncomputable \"formula ends where an operand is expected\")"},
      {"SUM(A1;B1)", "(uncomputable \"unexpected ';' at offset 6\")"},
      {"'Sheet", "(uncomputable \"sheet name without its closing quote\")"},
      {"'Sheet''", "(uncomputable \"sheet name without its closing quote\")"},
      {"'Sheet''!A1", "(uncomputable \"sheet name without its closing quote\")"},
      {"'Sheet'A1", "(uncomputable \"quoted name that is no sheet reference\")"},
      {"Sheet1!#REF", "(uncomputable \"malformed reference after a sheet name\")"},
      {"Sheet1!", "(uncomputable \"malformed reference after a sheet name\")"},
  });
}

TEST(OdsFormulaText, ReadsBracketedReferencesSemicolonsAndPrefixes) {
  ExpectTrees(Ods, {
      {"of:=SUM([.B2:.B5])", "(SUM B2:B5)"},
      {"of:=[$Sheet2.A1]", "'Sheet2'!A1"},
      {"of:=['Титульный лист'.$B$5]", "'Титульный лист'!$B$5"},
      {"of:=[$'O''Brien'.A1:.B2]", "'O'Brien'!A1:B2"},
      {"of:=[$Sheet1.B2:$Sheet1.A1]", "'Sheet1'!A1:B2"},
      {"of:=SUM([.A:.A])", "(SUM A$1:A$1048576)"},
      {"of:=SUM([.$1:.3])", "(SUM $A$1:$XFD3)"},
      {"oooc:=SUM([.A1];[Sheet2.A2])", "(SUM A1 'Sheet2'!A2)"},
      {"=[.A1]+1", "(+ A1 1)"},
      {"of:=IF([.A1];;2)", "(IF A1 _ 2)"},
      {"of:=TRUE()", "(TRUE)"},
      {"of:=ORG.OPENOFFICE.WEEKS(1;2;0)", "(WEEKS 1 2 0)"},
      {"of:=COM.MICROSOFT.IFS([.A1];1)", "(IFS A1 1)"},
      {"of:=IFERROR([.A1]/[.B1];\"\")", "(IFERROR (/ A1 B1) \"\")"},
      {"of:=Total*2", "(* (name Total) 2)"},
      {"of:=[.#REF!]+1", "(+ #REF! 1)"},
      {"of:=\"a\"\"b\"&[.A1]", "(& \"a\"b\" A1)"},
      {"of:= 1 + [.A1] ", "(+ 1 A1)"},
      {"of:=-2^2", "(^ (neg 2) 2)"},
      {"of:=2^3^2", "(^ (^ 2 3) 2)"},
      {"of:=-[.A1]%", "(% (neg A1))"},
      {"of:=5.1+5.2=10.3", "(= (+ 5.1 5.2) 10.3)"},
      {"of:=#DIV/0!", "#DIV/0!"},
  });
}

TEST(OdsFormulaText, LeavesWhatTheModelLacksUncomputable) {
  ExpectTrees(Ods, {
      {"msoxl:=SUM(A1:A2)", "(uncomputable \"formula in Excel's syntax (msoxl)\")"},
      {"xyz:=1", "(uncomputable \"formula in an unknown syntax (xyz)\")"},
      {"SUM(1)", "(uncomputable \"formula without its namespace prefix and \"=\"\")"},
      {"of:={1;2}", "(uncomputable \"array constant\")"},
      {"of:=['file:///x.ods'#$Sheet1.A1]", "(uncomputable \"reference to another document\")"},
      {"of:=[$Sheet1.A1:$Sheet2.B2]", "(uncomputable \"reference over several sheets\")"},
      {"of:=SUM([.A1]~[.B1])", "(uncomputable \"union of references\")"},
      {"of:=[.A1:.B2]![.B1:.C3]", "(uncomputable \"intersection of references\")"},
      {"of:=[.A1]:[.B2]", "(uncomputable \"range operator between expressions\")"},
      {"of:=[.A1:.B]", "(uncomputable \"reference not understood\")"},
      {"of:=[.A0]", "(uncomputable \"reference not understood\")"},
      {"of:=[.A1", "(uncomputable \"reference without its closing bracket\")"},
      {"of:=SUM([.A1],[.A2])", "(uncomputable \"unexpected ',' at offset 9\")"},
  });
}

// Plain decimals of up to 15 digits take a shorter path than the others;
// both must give the double that a full conversion rounds to, bit for bit.
TEST(FormulaText, ReadsNumbersAsTheFullConversionRoundsThem) {
  for (const char* text : {"0", "7", "0.1", "0.3", "2.675", "1.005", "123456789012345", "99999999999999.9",
                           "0.000000000000001", "0.00000000000001", "000000000000000123", "1234567890123456", "9007199254740993",
                           "0.30000000000000004", "3.14159265358979323846", "5.", ".5", "1.5E-3", "1e22",
                           "4.35", "100000000000000.5", "0.1000000000000000055511151231257827"}) {
    const Expression e = spreadsheet::xlsx::ParseFormula(text);
    ASSERT_EQ(e.Root().kind, NodeKind::Number) << text;
    EXPECT_EQ(e.Root().number, std::strtod(text, nullptr)) << text;
  }
}

// A sum of 1,600 cells in 8,000 characters: a chain adds no nesting.
TEST(FormulaText, ReadsAnEightThousandCharacterFormula) {
  std::string xlsx = "A1", ods = "of:=[.A1]";
  int terms = 1;
  while (xlsx.size() < 8000) {
    xlsx += "+A" + std::to_string(++terms);
    ods += "+[.A" + std::to_string(terms) + "]";
  }
  for (const Expression& e : {spreadsheet::xlsx::ParseFormula(xlsx), spreadsheet::ods::ParseFormula(ods)}) {
    ASSERT_TRUE(e.Computable()) << ToSexpr(e);
    int cells = 0;
    for (const Node& n : e.nodes) cells += n.kind == NodeKind::Cell;
    EXPECT_EQ(cells, terms);
    EXPECT_EQ(e.Root().kind, NodeKind::Binary);
    EXPECT_EQ(e.Operand(e.Root(), 1).cell.row, terms - 1);
  }
}

// A workbook keeps thousands of parsed formulas while it is recomputed: each
// is held in vectors of its own size, whatever came before it on the thread
// (a larger formula's room is not handed on) and when a parse runs while
// another formula is being built.
TEST(FormulaText, HoldsEachFormulaAtItsSize) {
  std::string large = "A1";
  for (int i = 2; i < 400; ++i) large += "+A" + std::to_string(i);
  const auto expectFitted = [](const Expression& e, const char* text) {
    EXPECT_EQ(e.nodes.capacity(), e.nodes.size()) << text;
    EXPECT_EQ(e.operandList.capacity(), e.operandList.size()) << text;
  };
  for (const char* text : {"1", "IF(Раздел7!S31>=0,-1,1)", "SUM('Лист 1'!B5:U5)<>V5", "#N/A"}) {
    expectFitted(spreadsheet::xlsx::ParseFormula(large), "large");
    const Expression e = spreadsheet::xlsx::ParseFormula(text);
    expectFitted(e, text);
    expectFitted(spreadsheet::ods::ParseFormula(std::string("of:=") + text), text);
  }
  ExpressionDraft open;
  open.Get().Add(Node());
  const Expression inner = spreadsheet::xlsx::ParseFormula("IF(A1>0,A2,A3)");
  EXPECT_EQ(ToSexpr(inner), "(IF (> A1 0) A2 A3)");
  expectFitted(inner, "inside an open draft");
  EXPECT_EQ(open.Finish().nodes.size(), 1u);
}

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(FormulaText, AcceptsTwoHundredFiftyFiveNestedIfs) {
  const std::string xlsx = Repeat("IF(A1>0,", 255) + "1" + Repeat(",0)", 255);
  const std::string ods = "of:=" + Repeat("IF([.A1]>0;", 255) + "1" + Repeat(";0)", 255);
  for (const Expression& e : {spreadsheet::xlsx::ParseFormula(xlsx), spreadsheet::ods::ParseFormula(ods)}) {
    ASSERT_TRUE(e.Computable()) << ToSexpr(e);
    int calls = 0;
    for (const Node& n : e.nodes) calls += n.kind == NodeKind::Call;
    EXPECT_EQ(calls, 255);
  }
}

// Each opening parenthesis is one level below the formula itself: kMaxNesting
// levels in all are read, one more is not; far deeper texts end the same way
// without exhausting the stack.
TEST(FormulaText, RefusesNestingBeyondTheLimit) {
  const std::string tooDeep = "(uncomputable \"formula nested too deeply\")";
  const int atLimit = kMaxNesting - 1;
  EXPECT_EQ(Xlsx(Repeat("(", atLimit) + "1" + Repeat(")", atLimit)), "1");
  EXPECT_EQ(Xlsx(Repeat("-", atLimit) + "1").substr(0, 5), "(neg ");
  EXPECT_EQ(Xlsx(Repeat("(", atLimit + 1) + "1" + Repeat(")", atLimit + 1)), tooDeep);
  EXPECT_EQ(Xlsx(Repeat("-", atLimit + 1) + "1"), tooDeep);
  for (const std::string& text :
       {Repeat("(", 100000) + "1" + Repeat(")", 100000), Repeat("-", 100000) + "1", "1" + Repeat("%", 100000),
        Repeat("IF(1,", 1000) + "1" + Repeat(")", 1000), Repeat("2^(", 1000) + "1" + Repeat(")", 1000),
        Repeat("SUM(", 100000)}) {
    EXPECT_EQ(Xlsx(text), tooDeep) << text.substr(0, 20);
    std::string ods = "of:=" + text;
    for (char& c : ods) c = c == ',' ? ';' : c;
    EXPECT_EQ(Ods(ods), tooDeep) << text.substr(0, 20);
  }
}

// A shared formula's whole-column reference keeps its rows when moved.
TEST(FormulaText, WholeColumnsAndRowsStayWholeWhenShifted) {
  Expression e = spreadsheet::xlsx::ParseFormula("SUM(A:A)+SUM(2:2)+B3");
  Shift(e, 5, 1, kSheetRows - 1, kSheetColumns - 1);
  EXPECT_EQ(ToSexpr(e), "(+ (+ (SUM B$1:B$1048576) (SUM $A7:$XFD7)) C8)");
}

// Every formula of the LibreOffice catalogue (thousands, of every function the
// evaluator knows), and every variant it derives the platform's results by,
// reads as a computable tree.
TEST(FormulaText, ReadsEveryCatalogueFormula) {
  const auto rows = testutil::ReadCatalogue("catalogue.tsv");
  ASSERT_GT(rows.size(), 1000u);
  for (const auto& row : rows) {
    ASSERT_TRUE(row.size() == 4u || row.size() == 8u) << row[0];
    for (const std::size_t field : {std::size_t{1}, std::size_t{7}}) {
      if (field >= row.size()) continue;
      const std::string text = testutil::Unescape(row[field]);
      EXPECT_TRUE(spreadsheet::xlsx::ParseFormula(text).Computable()) << text << ": " << Xlsx(text);
    }
  }
}

}  // namespace
}  // namespace zumt::formula
