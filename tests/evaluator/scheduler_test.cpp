// Tests of how formula cells are computed: laziness, memo, deep chains, circles, sparse ranges, limits, damaged sheets.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>

#include "platform/evaluator/formula_check.h"
#include "tests/evaluator/book.h"

namespace zumt::evaluator {
namespace {

using formula::Value;
using testing::Book;
using testing::MemoryCells;
using testing::ParseFormula;
using testing::Show;

std::string A(int row) { return "A" + std::to_string(row); }

Outcome At(Evaluator& e, const Book& book, std::string_view a1) {
  const auto [row, column] = MemoryCells::Address(a1);
  return e.Evaluate(book.sheet, row, column);
}

TEST(Scheduler, CellsWithoutFormulaGiveTheirStoredValueAndFormulasIgnoreTheirs) {
  Book book;
  book.Number("A1", 2);
  book.cells.SetFormula(book.sheet, "A2", ParseFormula("A1*3"), Value::Num(0));  // a stale result
  book.cells.SetFormula(book.sheet, "A3", ParseFormula("A4"));
  Evaluator e(book.cells);
  EXPECT_EQ(Show(At(e, book, "A1")), "2");
  EXPECT_EQ(Show(At(e, book, "A2")), "6");
  EXPECT_EQ(Show(At(e, book, "A3")), "0");  // a formula reading an empty cell gives 0
  EXPECT_EQ(Show(At(e, book, "A4")), "blank");
  const Outcome error = book.Compute("1/0");
  EXPECT_TRUE(error.computed);  // an error value is a result, not an unknown
  EXPECT_EQ(Show(error), "#DIV/0!");
}

TEST(Scheduler, AChainOfAHundredThousandCellsCostsNoMachineStack) {
  Book book;
  constexpr int kLength = 100'000;
  book.Number("A1", 1);
  for (int row = 2; row <= kLength; ++row) book.Formula(A(row), A(row - 1) + "+1");
  Evaluator e(book.cells);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Show(At(e, book, A(kLength))), std::to_string(kLength));
  const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "chain of " << kLength << " cells: " << elapsed << " s\n";
  EXPECT_EQ(Show(At(e, book, A(kLength / 2))), std::to_string(kLength / 2));  // memoised on the way
}

TEST(Scheduler, EachCellIsComputedOnceHoweverOftenItIsRead) {
  // Each cell reads the one before twice: without the memo, 2^200 passes.
  Book book;
  book.Number("A1", 1);
  for (int row = 2; row <= 200; ++row) book.Formula(A(row), "(" + A(row - 1) + "+" + A(row - 1) + ")/2");
  EXPECT_EQ(Show(book.Compute("A200", "B1", Limits{1000})), "1");
}

TEST(Scheduler, AnAreaOfFormulaCellsIsComputedInOneRoundNotOneCellPerPass) {
  // One pass per cell would read 20,000 * 20,000 / 2 cells, far over the limit.
  Book book;
  constexpr int kRows = 20'000;
  for (int row = 1; row <= kRows; ++row) {
    book.Formula(A(row), "1");
    book.Formula("B" + std::to_string(row), "2");
  }
  const Limits limits{200'000};
  EXPECT_EQ(Show(book.Compute("SUM(A1:A20000)", "C1", limits)), "20000");
  EXPECT_EQ(Show(book.Compute("SUMIF(A1:A20000,\">0\",B1:B20000)", "C2", limits)), "40000");
  EXPECT_EQ(Show(book.Compute("COUNTIFS(A1:A20000,1,B1:B20000,2)", "C3", limits)), "20000");
  EXPECT_EQ(Show(book.Compute("SUMPRODUCT(A1:A20000,B1:B20000)", "C4", limits)), "40000");
  EXPECT_EQ(Show(book.Compute("MATCH(3,B1:B20000,0)", "C5", limits)), "#N/A");
}

TEST(Scheduler, CellsOnACircleAreUncomputableAndSoIsWhatReadsThem) {
  Book book;
  book.Formula("A1", "B1+1");
  book.Formula("B1", "A1+1");
  book.Formula("C1", "C1+1");
  book.Formula("D1", "SUM(D2:D5)");
  book.Formula("D3", "D1");
  book.Formula("E1", "IFERROR(A1,0)*2");  // IFERROR does not catch an unknown
  Evaluator e(book.cells);
  for (const char* cell : {"A1", "B1", "C1", "D1", "D3", "E1"})
    EXPECT_EQ(Show(At(e, book, cell)), "uncomputable: circular reference") << cell;
}

// A cell on a circle whose formula meets another unknown first (a damaged
// sheet) is still on the circle, whichever cell of it is asked for first.
TEST(Scheduler, ACircleThroughACellThatAlsoReadsADamagedSheetIsACircleWhicheverComesFirst) {
  for (const char* first : {"A1", "C2"}) {
    Book book;
    const int damaged = book.cells.AddSheet("Broken");
    book.cells.Damage(damaged, "bad record in sheet Broken");
    book.Formula("A1", "MIN(C1:D4)");
    book.Formula("C2", "Broken!B2*ABS(A1)");
    Evaluator e(book.cells);
    At(e, book, first);
    EXPECT_EQ(Show(At(e, book, "A1")), "uncomputable: circular reference") << "first " << first;
    EXPECT_EQ(Show(At(e, book, "C2")), "uncomputable: circular reference") << "first " << first;
  }
}

TEST(Scheduler, AReferenceInABranchNotTakenMakesNoCircleWhicheverCellComesFirst) {
  for (const char* first : {"A1", "B1"}) {
    Book book;
    book.Formula("A1", "IF(TRUE,5,B1)");
    book.Formula("B1", "A1+1");
    Evaluator e(book.cells);
    At(e, book, first);
    EXPECT_EQ(Show(At(e, book, "A1")), "5") << "first " << first;
    EXPECT_EQ(Show(At(e, book, "B1")), "6") << "first " << first;
  }
}

// Cells after a pass's first uncomputed one are computed ahead on a guess;
// a guess that reaches back to the waiting cell is no circle.
TEST(Scheduler, OnlyCellsAFormulaTrulyReadsCanCloseACircleWhicheverComesFirst) {
  const struct {
    const char* a1;
    const char* b1;
    const char* b2;
    const char* a1Expected;
    const char* b2Expected;
  } cases[] = {
      // MATCH stops at B1 and never reads B2.
      {"MATCH(\"x\",B1:B3,0)", "\"x\"", "A1*2", "1", "2"},
      // SUM stops at the first error.
      {"SUM(B1:B3)", "1/0", "A1+1", "#DIV/0!", "#DIV/0!"},
      // SUM reads every cell: a true circle.
      {"SUM(B1:B3)", "5", "A1", "uncomputable: circular reference", "uncomputable: circular reference"},
      // An operator reads both operands: a true circle.
      {"B1+B2", "C1", "A1", "uncomputable: circular reference", "uncomputable: circular reference"},
      // IF reads only the branch it takes.
      {"IF(B1>0,7,B2)", "C1+1", "A1", "7", "7"},
  };
  for (const auto& c : cases) {
    for (const char* first : {"A1", "B2", "B1"}) {
      Book book;
      book.Formula("A1", c.a1);
      book.Formula("B1", c.b1);
      book.Formula("B2", c.b2);
      book.Formula("C1", "1");
      Evaluator e(book.cells);
      At(e, book, first);
      EXPECT_EQ(Show(At(e, book, "A1")), c.a1Expected) << c.a1 << " first " << first;
      EXPECT_EQ(Show(At(e, book, "B2")), c.b2Expected) << c.a1 << " first " << first;
    }
  }
}

TEST(Scheduler, AWholeSheetAreaOnASparseSheetCostsWhatTheSheetHolds) {
  Book book;
  const int data = book.cells.AddSheet("Data");
  book.cells.Set(data, "A1", Value::Num(1));
  book.cells.Set(data, "XFD1048576", Value::Num(2));
  book.cells.Set(data, "C7", Value::Str("x"));
  book.cells.SetFormula(data, "D9", ParseFormula("A1*10"));
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"SUM(Data!A1:XFD1048576)", "13"},
      {"COUNTA(Data!A1:XFD1048576)", "4"},
      {"COUNTBLANK(Data!A1:XFD1048576)", "17179869180"},
      {"COUNTIF(Data!A1:XFD1048576,\"\")", "17179869180"},
      {"COUNTIF(Data!A1:XFD1048576,\"<>1\")", "17179869183"},
      {"SUMIF(Data!A1:XFD1048576,\">1\")", "12"},
      {"SUMPRODUCT(Data!A1:XFD1048576,Data!A1:XFD1048576)", "105"},
      {"MATCH(\"x\",Data!C1:C1048576,0)", "7"},
  };
  for (const auto& c : cases) {
    book.cells.heldVisited = 0;
    EXPECT_EQ(book.Shown(c.formula), c.expected) << c.formula;
    EXPECT_LE(book.cells.heldVisited, 16u) << c.formula;
  }
}

TEST(Scheduler, DeepAndLongFormulasAreComputed) {
  Book book;
  book.Number("A1", 300);
  // 255 nested IFs: IF(A1>0,IF(A1>1,...,1),0)
  std::string nested = "7";
  for (int i = 254; i >= 0; --i) nested = "IF(A1>" + std::to_string(i) + "," + nested + "," + std::to_string(i) + ")";
  EXPECT_EQ(book.Shown(nested), "7");
  // A sum of 2,000 terms, 8,000 characters: a long chain, not a deep one.
  std::string sum = "A1";
  for (int i = 1; i < 2000; ++i) sum += "+A1";
  EXPECT_EQ(book.Shown(sum), "600000");
  // Calls nested as deep as the parser reads them.
  std::string calls = "A1";
  for (int i = 1; i < formula::kMaxNesting / 2; ++i) calls = (i % 2 ? "ABS(" : "SUM(") + calls + ")";
  EXPECT_EQ(book.Shown(calls), "300");
  // A tree one level deeper than the interpreter goes, built node by node
  // (no parser gives one): refused before it is interpreted.
  formula::Expression deep;
  formula::Node operand;
  operand.kind = formula::NodeKind::Cell;
  operand.cell = formula::CellRef{"", 0, 0};
  std::uint32_t top = deep.Add(operand);
  for (std::uint32_t i = 0; i < kMaxEvalDepth; ++i) {
    formula::Node call;
    call.kind = formula::NodeKind::Call;
    call.text = "ABS";
    top = deep.AddWithOperands(call, {top});
  }
  deep.root = top;
  book.cells.SetFormula(book.sheet, "B1", std::move(deep));
  Evaluator e(book.cells);
  EXPECT_EQ(Show(At(e, book, "B1")), "uncomputable: formula nested too deeply");
}

TEST(Scheduler, TheVisitLimitMakesWhatIsLeftUncomputable) {
  Book book;
  for (int row = 1; row <= 1000; ++row) book.Number(A(row), 1);
  book.Formula("B1", "1+1");
  book.Formula("B2", "SUM(A1:A1000)");
  book.Formula("B3", "A1+1");
  Evaluator e(book.cells, Limits{100});
  EXPECT_EQ(Show(At(e, book, "B1")), "2");
  EXPECT_EQ(Show(At(e, book, "B2")), "uncomputable: too many cells");
  EXPECT_EQ(Show(At(e, book, "B3")), "uncomputable: too many cells");
  EXPECT_EQ(Show(At(e, book, "B1")), "2");  // what was computed stays
  EXPECT_EQ(Show(At(e, book, "A5")), "1");  // plain cells are no work
}

TEST(Scheduler, ADamagedSheetMakesWhatReadsItUncomputableWithTheReadersMessage) {
  Book book;
  const int damaged = book.cells.AddSheet("Broken");
  book.cells.Set(damaged, "A1", Value::Num(1));
  book.cells.SetFormula(damaged, "A2", ParseFormula("A1"));
  book.cells.Damage(damaged, "bad record in sheet Broken");
  EXPECT_EQ(book.Shown("Broken!A1+1"), "uncomputable: bad record in sheet Broken");
  EXPECT_EQ(book.Shown("SUM(Broken!A1:C9)"), "uncomputable: bad record in sheet Broken");
  EXPECT_EQ(book.Shown("IF(FALSE,Broken!A1,3)"), "3");  // never read
  Evaluator e(book.cells);
  EXPECT_EQ(Show(e.Evaluate(damaged, 1, 0)), "uncomputable: bad record in sheet Broken");
}

TEST(Scheduler, SheetsAndNamesAreResolvedWhenReached) {
  Book book;
  const int title = book.cells.AddSheet("Титульный");
  book.cells.Set(title, "B5", Value::Str("Отчёт за 2009 год"));
  book.cells.Set(title, "C1", Value::Num(4));
  book.cells.SetName("Figures", formula::AreaRef{"Титульный", 0, 2, 4, 2});
  book.cells.SetName("Local", formula::AreaRef{"", 0, 0, 0, 0}, book.sheet);
  book.cells.SetName("Local", formula::AreaRef{"Титульный", 0, 2, 0, 2});
  book.Number("A1", 9);
  EXPECT_EQ(book.Shown("'Титульный'!B5"), "\"Отчёт за 2009 год\"");
  EXPECT_EQ(book.Shown("титульный!C1*2"), "8");  // sheet names ignore letter case
  EXPECT_EQ(book.Shown("Nowhere!A1"), "#REF!");
  EXPECT_EQ(book.Shown("SUM(Figures)"), "4");
  EXPECT_EQ(book.Shown("Local"), "9");  // the sheet's own name hides the workbook's
  EXPECT_EQ(book.Shown("Missing+1"), "#NAME?");
}

TEST(Scheduler, FormulasOutsideTheModelAreUncomputableWithTheReason) {
  Book book;
  book.Number("A1", 1);
  EXPECT_EQ(book.Shown("IF(A1,1,OFFSET(A1,1,1))"), "uncomputable: unsupported function OFFSET");
  EXPECT_EQ(book.Shown("ROUND()"), "uncomputable: wrong number of arguments to ROUND");
  book.cells.SetFormula(book.sheet, "B1", formula::Expression::Uncomputable("array formula"));
  book.cells.SetFormula(book.sheet, "B2", formula::Expression{});
  formula::Expression loop = ParseFormula("1+2");
  loop.operandList[0] = loop.root;  // the sum is its own operand
  book.cells.SetFormula(book.sheet, "B3", loop);
  formula::Expression outside = ParseFormula("-1");
  outside.operandList[0] = 99;
  book.cells.SetFormula(book.sheet, "B4", outside);
  Evaluator e(book.cells);
  EXPECT_EQ(Show(At(e, book, "B1")), "uncomputable: array formula");
  for (const char* cell : {"B2", "B3", "B4"}) EXPECT_EQ(Show(At(e, book, cell)), "uncomputable: malformed formula");
  EXPECT_EQ(book.Shown("B1+1"), "uncomputable: array formula");  // and so is what reads it
}

// With several faults the reason is the first met from the top of the tree
// down, left to right, whatever order the nodes are stored in; a sound tree
// stored top first is computed.
TEST(Scheduler, TheFirstFaultFromTheTopIsTheReason) {
  Book book;
  book.Number("A1", 1);
  EXPECT_EQ(book.Shown("FOO(BAR(1))"), "uncomputable: unsupported function FOO");
  EXPECT_EQ(book.Shown("SUM(ROUND(),FOO(1))"), "uncomputable: wrong number of arguments to ROUND");
  EXPECT_EQ(book.Shown("IF(A1,1,ABS(FOO(1),2))"), "uncomputable: wrong number of arguments to ABS");
  formula::Expression topFirst;
  formula::Node negate;
  negate.kind = formula::NodeKind::Unary;
  negate.op = formula::Operator::Negate;
  negate.firstOperand = 0;
  negate.operandCount = 1;
  formula::Node five;
  five.kind = formula::NodeKind::Number;
  five.number = 5;
  topFirst.root = topFirst.Add(negate);
  topFirst.operandList.push_back(topFirst.Add(five));
  book.cells.SetFormula(book.sheet, "B1", topFirst);
  Evaluator e(book.cells);
  EXPECT_EQ(Show(At(e, book, "B1")), "-5");
}

}  // namespace
}  // namespace zumt::evaluator
