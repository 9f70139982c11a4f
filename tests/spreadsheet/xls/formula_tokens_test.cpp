// The legacy formula token parser against token sequences of BIFF8 and BIFF5, shared formulas, damaged bytes.
#include "platform/spreadsheet/xls/formula_tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/spreadsheet/xls/records.h"
#include "tests/spreadsheet/xls/biff_test_util.h"
#include "tests/spreadsheet/xls/token_builders.h"
#include "tools/formula_text.h"

namespace zumt::spreadsheet::xls {
namespace {

using testutil::Bytes;
using testutil::Cat;
using testutil::U16;
using testutil::U32;

// A workbook around the formulas: two sheets, a deleted one, a range of
// sheets, another workbook; three defined names; add-in and external names.
class FakeContext : public FormulaTokenContext {
 public:
  SheetTarget XtiSheet(std::uint16_t ixti) const override {
    switch (ixti) {
      case 0:
        return {SheetTarget::Kind::Sheet, "Data"};
      case 1:
        return {SheetTarget::Kind::Sheet, "Лист 2"};
      case 2:
        return {SheetTarget::Kind::Deleted, ""};
      case 3:
        return {SheetTarget::Kind::SeveralSheets, ""};
      case 4:
        return {SheetTarget::Kind::External, ""};
      default:
        return {};
    }
  }
  SheetTarget Biff5Sheets(std::int16_t ixals, std::int16_t first, std::int16_t last) const override {
    if (ixals > 0) return {SheetTarget::Kind::External, ""};
    if (first == -1) return {SheetTarget::Kind::Deleted, ""};
    if (first != last) return {SheetTarget::Kind::SeveralSheets, ""};
    if (first == 0) return {SheetTarget::Kind::Sheet, "Data"};
    if (first == 1) return {SheetTarget::Kind::Sheet, "Лист 2"};
    return {};
  }
  std::optional<std::string> DefinedName(std::uint32_t index) const override {
    switch (index) {
      case 1:
        return "Data_Adr";
      case 2:
        return "_xlfn.IFERROR";
      case 3:
        return "MyMacro";
      default:
        return std::nullopt;
    }
  }
  ExternalNameTarget ExternalName(std::int32_t sheetRef, std::uint32_t index) const override {
    if (sheetRef == 5 && index == 1) return {ExternalNameTarget::Kind::Function, "_xlfn.SUMIFS"};
    if (sheetRef == 5 && index == 2) return {ExternalNameTarget::Kind::Function, "edate"};
    if (sheetRef == 0 && index == 1) return {ExternalNameTarget::Kind::Defined, "Local"};
    if (sheetRef == 4 && index == 1) return {ExternalNameTarget::Kind::External, "Rate"};
    return {};
  }
  std::string DecodeCodePage(std::span<const std::uint8_t> bytes) const override {
    std::string out;
    Append8Bit(out, bytes.data(), bytes.size(), 1251);
    return out;
  }
};

using namespace testutil::tokens;

std::string Show(const FormulaTokens& t) {
  switch (t.kind) {
    case FormulaTokens::Kind::SharedOrArray:
      return "(exp " + std::to_string(t.anchorRow) + " " + std::to_string(t.anchorColumn) + ")";
    case FormulaTokens::Kind::DataTable:
      return "(table " + std::to_string(t.anchorRow) + " " + std::to_string(t.anchorColumn) + ")";
    case FormulaTokens::Kind::Expression:
      break;
  }
  return formula::text::SExpr(t.expression);
}

std::string Parse(const Bytes& rgce, const FormulaSite& site) {
  return Show(ParseFormulaTokens(rgce, site, FakeContext()));
}

// A cell formula at C5 (row 4, column 2).
const FormulaSite kCell8 = FormulaSite::For(8, FormulaRecord::Cell, 4, 2);
const FormulaSite kCell5 = FormulaSite::For(5, FormulaRecord::Cell, 4, 2);

struct Case {
  const char* what;
  Bytes rgce;
  std::string tree;
};

void ExpectTrees(const FormulaSite& site, const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(Parse(c.rgce, site), c.tree) << c.what;
}

TEST(FormulaTokens, OperatorsAndConstantsAsStored) {
  ExpectTrees(
      kCell8,
      {
          {"numbers", Cat({Int(1), Num(2.5), kAdd}), "(+ 1 2.5)"},
          {"the tokens give the precedence", Cat({Ref(0, 0), Ref(0, 1), Ref(0, 2), kMul, kAdd}),
           "(+ A1 (* B1 C1))"},
          {"left to right", Cat({Int(8), Int(4), kSub, Int(2), kSub}), "(- (- 8 4) 2)"},
          {"right nested", Cat({Int(8), Int(4), Int(2), kSub, kSub}), "(- 8 (- 4 2))"},
          {"every binary operator",
           Cat({Int(1), Int(2), kDiv, Int(3), kPow, Int(4), B({0x0A}), Int(5), B({0x0C}), Int(6), B({0x0D}),
                Int(7), kNe}),
           "(<> (> (>= (<= (^ (/ 1 2) 3) 4) 5) 6) 7)"},
          {"unary minus of a percentage", Cat({Ref(0, 0), kPct, kNeg}), "(neg (% A1))"},
          {"unary plus", Cat({Ref(0, 0), kUplus}), "(+ A1)"},
          {"parentheses are no-ops", Cat({Ref(0, 0), Ref(0, 1), kAdd, kParen, Ref(0, 2), kMul}),
           "(* (+ A1 B1) C1)"},
          // LibreOffice's .xls export of A1&A2="x" stores these tokens: they read as A1&(A2="x").
          {"concatenation as stored", Cat({Ref(0, 0), Ref(1, 0), Str("x"), kEq, kCat}),
           "(& A1 (= A2 \"x\"))"},
          {"compressed text", Cat({Str("a\"b"), Str(""), kCat}), "(& \"a\\\"b\" \"\")"},
          {"UTF-16 text", StrW("Итого"), "\"Итого\""},
          {"booleans", Cat({Bool(true), Bool(false), kLt}), "(< TRUE FALSE)"},
          {"errors", Cat({Err(0x07), Err(0x2A), Err(0x00), kAdd, kAdd}), "(+ #DIV/0! (+ #N/A #NULL!))"},
          {"an unknown error code", Err(0x2B), "(uncomputable \"unknown error value\")"},
          {"an empty argument", Cat({Ref(0, 0), kMiss, Int(2), FuncVar(3, 1)}), "(IF A1 _ 2)"},
          {"the reserved bit 7 ignored", Cat({B({0x97, 1, 0, 'x'}), Int(2), B({0x83})}), "(+ \"x\" 2)"},
      });
}

TEST(FormulaTokens, ReferencesOfEveryForm) {
  ExpectTrees(kCell8,
              {
                  {"relative", Ref(0, 0), "A1"},
                  {"absolute", Ref(9, 27, false, false), "$AB$10"},
                  {"mixed", Cat({Ref(0, 0, false, true), Ref(0, 0, true, false), kAdd}), "(+ A$1 $A1)"},
                  {"value and array classes",
                   Cat({Ref(0, 0, true, true, 0x44), Ref(0, 0, true, true, 0x64), kAdd}), "(+ A1 A1)"},
                  {"the last cell of the sheet", Ref(65535, 255, false, false), "$IV$65536"},
                  {"a column beyond the version's last", Ref(0, 256, false, false), "#REF!"},
                  {"area", Area(0, 0, 2, 1), "A1:B3"},
                  {"area corners put in order", Area(2, 1, 0, 0), "A1:B3"},
                  {"deleted cell and area",
                   Cat({B({0x2A, 0, 0, 0, 0}), B({0x4B, 0, 0, 0, 0, 0, 0, 0, 0}), kAdd}), "(+ #REF! #REF!)"},
                  {"3-D cell", Ref3d(0, 1, 1), "'Data'!$B$2"},
                  {"3-D area on a sheet with a space", Area3d(1, 0, 0, 2, 2), "'Лист 2'!$A$1:$C$3"},
                  {"3-D reference to a deleted sheet", Ref3d(2, 0, 0), "#REF!"},
                  {"deleted 3-D cell and area",
                   Cat({Ref3d(0, 0, 0, false, 0x3C), Area3d(0, 0, 0, 1, 1, 0x3D), kAdd}), "(+ #REF! #REF!)"},
                  {"several sheets", Area3d(3, 0, 0, 1, 1), "(uncomputable \"reference to several sheets\")"},
                  {"another workbook", Ref3d(4, 0, 0), "(uncomputable \"external reference\")"},
                  {"an XTI the workbook lacks", Ref3d(9, 0, 0), "(uncomputable \"damaged formula\")"},
                  {"reference union", Cat({Ref(0, 0), Ref(1, 1), kUnion, FuncVar(1, 4)}),
                   "(uncomputable \"reference union operator\")"},
                  {"array constant", Cat({B({0x60, 0, 0, 0, 0, 0, 0, 0}), FuncVar(1, 4)}),
                   "(uncomputable \"array constant\")"},
              });
}

TEST(FormulaTokens, FunctionsAndNames) {
  ExpectTrees(
      kCell8,
      {
          {"fixed count", Cat({Ref(0, 0), Int(2), Func(27)}), "(ROUND A1 2)"},
          {"no arguments", Func(34), "(TRUE)"},
          {"variable count", Cat({Area(0, 0, 2, 0), Ref(0, 1), FuncVar(2, 4)}), "(SUM A1:A3 B1)"},
          {"unknown variable function", Cat({Ref(0, 0), FuncVar(1, 400)}), "(FUNC#400 A1)"},
          {"unknown fixed function", Cat({Ref(0, 0), Func(400)}),
           "(uncomputable \"unknown function FUNC#400\")"},
          {"fixed function with no fixed count", Cat({Ref(0, 0), Func(4)}),
           "(uncomputable \"damaged formula\")"},
          {"macro command", Cat({Ref(0, 0), FuncVar(1, 0x8000 | 5)}), "(uncomputable \"macro command\")"},
          // IF(A1>0,"yes","no") as Excel writes it: tAttrIf jumps to the false
          // branch, each branch ends with a tAttrGoto past the PtgFuncVar.
          {"IF with its jumps",
           Cat({Ref(0, 0), Int(0), B({0x0D}), Attr(0x02, 9), Str("yes"), Attr(0x08, 9), Str("no"),
                Attr(0x08, 3), FuncVar(3, 1)}),
           "(IF (> A1 0) \"yes\" \"no\")"},
          {"CHOOSE with its jump table",
           Cat({Int(2), Attr(0x04, 2), U16(8), U16(12), U16(16), Int(10), Attr(0x08, 10), Int(20),
                Attr(0x08, 3), FuncVar(3, 100)}),
           "(CHOOSE 2 10 20)"},
          {"tAttrSum", Cat({Area(0, 0, 2, 0), Attr(0x10, 0)}), "(SUM A1:A3)"},
          {"spaces and volatility", Cat({Attr(0x40, 0x0100), Func(74), Attr(0x01, 0), Attr(0x41, 1)}),
           "(NOW)"},
          {"a defined name", Name(1), "(name Data_Adr)"},
          {"a name of another class", Name(1, 0x43), "(name Data_Adr)"},
          {"an unknown name", Name(9), "(uncomputable \"unknown name\")"},
          {"a future function through a defined name", Cat({Name(2), Ref(0, 0), Int(0), FuncVar(3, 255)}),
           "(IFERROR A1 0)"},
          {"a macro function through a defined name", Cat({Name(3), FuncVar(1, 255)}), "(MYMACRO)"},
          {"an add-in function", Cat({NameX(5, 1), Area(0, 0, 9, 0), Ref(0, 1), Int(1), FuncVar(4, 255)}),
           "(SUMIFS A1:A10 B1 1)"},
          {"an add-in function in lower case", Cat({NameX(5, 2), Ref(0, 0), Int(1), FuncVar(3, 255)}),
           "(EDATE A1 1)"},
          {"a function name as a value", NameX(5, 1), "(uncomputable \"function name used as a value\")"},
          {"a name of this workbook through PtgNameX", NameX(0, 1), "(name Local)"},
          {"a name of another workbook", Cat({NameX(4, 1), Int(2), kMul}),
           "(uncomputable \"external reference\")"},
          {"a call of an unknown name", Cat({NameX(7, 7), FuncVar(1, 255)}),
           "(uncomputable \"call of an unknown name\")"},
          {"a call of no name", Cat({Int(1), FuncVar(1, 255)}), "(uncomputable \"damaged formula\")"},
          {"memory tokens around their subexpression",
           Cat({B({0x29}), U16(7), Ref3d(0, 0, 0), B({0x26, 0, 0, 0, 0}), U16(5), Ref(1, 1), kAdd}),
           "(+ 'Data'!$A$1 B2)"},
      });
}

TEST(FormulaTokens, SharedArrayAndTableMarkers) {
  EXPECT_EQ(Parse(Cat({B({0x01}), U16(3), U16(2)}), kCell8), "(exp 3 2)");
  EXPECT_EQ(Parse(Cat({B({0x02}), U16(7), U16(1)}), kCell5), "(table 7 1)");
  // Only a FORMULA record refers elsewhere, and only with its whole formula.
  EXPECT_EQ(Parse(Cat({B({0x01}), U16(3), U16(2)}), FormulaSite::For(8, FormulaRecord::Shared, 4, 2)),
            "(uncomputable \"damaged formula\")");
  EXPECT_EQ(Parse(Cat({Int(1), B({0x01}), U16(3), U16(2)}), kCell8), "(uncomputable \"damaged formula\")");
}

TEST(FormulaTokens, Biff5Layouts) {
  ExpectTrees(
      kCell5,
      {
          {"cell and area", Cat({Ref5(0, 0), Area5(1, 0, 3, 1), FuncVar(2, 4)}), "(SUM A1 $A$2:$B$4)"},
          {"the last row of the version", Ref5(16383, 255, false), "$IV$16384"},
          {"code-page text", Str5(B({0xC8, 0xF2, 0xEE, 0xE3, 0xEE})), "\"Итого\""},
          {"3-D cell in this workbook", Ref3d5(-1, 1, 1, 4, 3), "'Лист 2'!$D$5"},
          {"3-D cell in another workbook", Ref3d5(2, 0, 0, 0, 0), "(uncomputable \"external reference\")"},
          {"3-D cell on a deleted sheet", Ref3d5(-1, -1, -1, 0, 0), "#REF!"},
          {"a defined name", Name5(1), "(name Data_Adr)"},
          {"an add-in function", Cat({NameX5(5, 2), Ref5(0, 0), Int(1), FuncVar(3, 255)}), "(EDATE A1 1)"},
          {"deleted cell", B({0x2A, 0, 0, 0}), "#REF!"},
      });
}

TEST(FormulaTokens, SharedFormulaOffsetsAtSeveralCells) {
  // A shared formula =B4+$A$1+A$1 written for C5 (PtgRefN: offsets -1, -1
  // and -2 where relative) and =SUM(C1:C3) (PtgAreaN: rows -4..-2), read at each
  // cell that uses them; offsets wrap around the sheet's edges.
  const Bytes plus = Cat({Ref(0xFFFF, 0xFF, true, true, 0x2C), Ref(0, 0, false, false, 0x2C),
                          Ref(0, 0xFE, false, true, 0x2C), kAdd, kAdd});
  const Bytes sum = Cat({Area(0xFFFC, 0, 0xFFFE, 0, true, 0x2D), FuncVar(1, 4)});
  const struct {
    int biff, row, column;
    const char* plus;
    const char* sum;
  } cases[] = {
      {8, 4, 2, "(+ B4 (+ $A$1 A$1))", "(SUM C1:C3)"},
      {8, 9, 5, "(+ E9 (+ $A$1 D$1))", "(SUM F6:F8)"},
      {8, 0, 0, "(+ IV65536 (+ $A$1 IU$1))", "(SUM A65533:A65535)"},
      {8, 65535, 255, "(+ IU65535 (+ $A$1 IT$1))", "(SUM IV65532:IV65534)"},
  };
  for (const auto& c : cases) {
    const FormulaSite site = FormulaSite::For(c.biff, FormulaRecord::Shared, c.row, c.column);
    EXPECT_EQ(Parse(plus, site), c.plus) << c.row << "," << c.column;
    EXPECT_EQ(Parse(sum, site), c.sum) << c.row << "," << c.column;
  }
  // BIFF5/7: 14-bit row offsets, 16384 rows.
  const Bytes up5 = Cat({B({0x2C}), U16(Row5(0x3FFF, true, true)), B({0xFF})});
  EXPECT_EQ(Parse(up5, FormulaSite::For(5, FormulaRecord::Shared, 4, 2)), "B4");
  EXPECT_EQ(Parse(up5, FormulaSite::For(5, FormulaRecord::Shared, 0, 0)), "IV16384");
  // The plain forms hold coordinates in a shared formula too.
  EXPECT_EQ(Parse(Ref(1, 1), FormulaSite::For(8, FormulaRecord::Shared, 9, 9)), "B2");
}

TEST(FormulaTokens, NameFormulasHoldOffsetsInTheirRelativeParts) {
  // A name =Data!B2 with relative parts: read at A1 it is what was written,
  // at another cell it moves with it; its absolute form does not.
  const Bytes relative = Ref3d(0, 1, 1, true);
  EXPECT_EQ(Parse(relative, FormulaSite::For(8, FormulaRecord::Name)), "'Data'!B2");
  EXPECT_EQ(Parse(relative, FormulaSite::For(8, FormulaRecord::Name, 2, 3)), "'Data'!E4");
  EXPECT_EQ(Parse(Ref3d(0, 1, 1), FormulaSite::For(8, FormulaRecord::Name, 2, 3)), "'Data'!$B$2");
  EXPECT_EQ(Parse(relative, kCell8), "'Data'!B2");
}

TEST(FormulaTokens, NestingIsBounded) {
  const auto negations = [](int n) {
    Bytes b = Ref(0, 0);
    for (int i = 0; i < n; ++i) b.push_back(0x13);
    return b;
  };
  const auto sums = [](int n) {  // 1+1+...: a shallow stack, a deep tree
    Bytes b = Int(1);
    for (int i = 0; i < n; ++i) b = Cat({b, Int(1), kAdd});
    return b;
  };
  const std::string tooDeep = "(uncomputable \"formula nested too deeply\")";
  const FormulaTokens deepest =
      ParseFormulaTokens(negations(formula::kMaxNesting - 1), kCell8, FakeContext());
  EXPECT_TRUE(deepest.expression.Computable());
  EXPECT_EQ(Parse(negations(formula::kMaxNesting), kCell8), tooDeep);
  EXPECT_EQ(Parse(sums(formula::kMaxNesting), kCell8), tooDeep);
  EXPECT_EQ(Parse(Cat({negations(20000), FuncVar(1, 4)}), kCell8), tooDeep);
}

TEST(FormulaTokens, DamagedBytes) {
  const std::string damaged = "(uncomputable \"damaged formula\")";
  const std::vector<Case> cases = {
      {"nothing", {}, damaged},
      {"two operands left", Cat({Int(1), Int(2)}), damaged},
      {"an operator short of operands", Cat({Int(1), kAdd}), damaged},
      {"a function short of arguments", Cat({Int(1), FuncVar(3, 1)}), damaged},
      {"token 0x00", B({0x00}), damaged},
      {"a BIFF2-4 token", Cat({Int(1), B({0x1A, 0, 0})}), damaged},
      {"an unknown classed token", B({0x5F, 0, 0}), damaged},

      {"text longer than the bytes", B({0x17, 9, 0, 'a'}), damaged},
      {"a jump table past the end", Cat({Int(1), Attr(0x04, 5), U16(0)}), damaged},
      {"a memory token's length past the end", Cat({B({0x29}), U16(40), Ref(0, 0)}), damaged},
      {"a number that is not one", Cat({B({0x1F}), U32(0), U32(0x7FF80000)}), damaged},
      {"an extended token", Cat({B({0x18, 0x01}), Int(1)}), "(uncomputable \"unsupported formula token\")"},
  };
  ExpectTrees(kCell8, cases);
  EXPECT_EQ(Parse({}, FormulaSite::For(8, FormulaRecord::Name)), "(uncomputable \"name without a formula\")");
}

// A formula given up on with operands still stacked leaves nothing behind
// for the next formula read on the same thread, whose tree is held in
// vectors of its own size.
TEST(FormulaTokens, EachFormulaStartsFromAnEmptyStack) {
  const std::string damaged = "(uncomputable \"damaged formula\")";
  const std::vector<Bytes> leftOperands = {
      Cat({Int(1), Int(2), Int(3), B({0x18, 0x01})}),  // stopped by an extended token
      Cat({Int(1), Int(2), Int(3), B({0x00})}),        // stopped by damaged bytes
      Cat({Int(1), Int(2), Int(3)}),                   // three operands left at the end
  };
  for (const Bytes& first : leftOperands) {
    Parse(first, kCell8);
    EXPECT_EQ(Parse(Cat({Int(4), kAdd}), kCell8), damaged);
    Parse(first, kCell8);
    EXPECT_EQ(Parse(Cat({Int(4), Int(5), kAdd}), kCell8), "(+ 4 5)");
    Parse(first, kCell8);
    const formula::Expression sum = ParseFormulaTokens(Cat({Int(4), Int(5), kAdd}), kCell8, FakeContext()).expression;
    EXPECT_EQ(sum.nodes.size(), 3u);
    EXPECT_EQ(sum.nodes.capacity(), 3u);
    EXPECT_EQ(sum.operandList.capacity(), 2u);
  }
}

// Checks what every tree the parser gives must satisfy: operands come
// before the node that takes them, counts match the list, areas are in
// order and on the sheet, and nothing uncomputable hides inside.
void ExpectWellFormed(const formula::Expression& e, const FormulaSite& site) {
  ASSERT_FALSE(e.nodes.empty());
  ASSERT_LT(e.root, e.nodes.size());
  if (!e.Computable()) {
    EXPECT_EQ(e.nodes.size(), 1u);
    return;
  }
  for (std::size_t i = 0; i < e.nodes.size(); ++i) {
    const formula::Node& n = e.nodes[i];
    ASSERT_LE(n.firstOperand + n.operandCount, e.operandList.size());
    for (std::uint32_t k = 0; k < n.operandCount; ++k) EXPECT_LT(e.operandList[n.firstOperand + k], i);
    EXPECT_NE(n.kind, formula::NodeKind::Uncomputable);
    if (n.kind == formula::NodeKind::Area) {
      EXPECT_LE(n.area.firstRow, n.area.lastRow);
      EXPECT_LE(n.area.firstColumn, n.area.lastColumn);
      EXPECT_LE(n.area.lastRow, site.maxRow);
      EXPECT_LE(n.area.lastColumn, site.maxColumn);
    }
  }
}

TEST(FormulaTokens, CutAtEveryByte) {
  // Formulas cut short at every byte: at a token's end the tokens before
  // may well be a formula; anywhere else the bytes are damaged. Nothing is
  // read past the cut (the sanitizer build sees each cut as its own buffer).
  const struct {
    const FormulaSite* site;
    std::vector<Bytes> tokens;
  } formulas[] = {
      {&kCell8,
       {Ref(0, 0), Int(0), B({0x0D}), Attr(0x02, 9), StrW("да"), Attr(0x08, 9), Str("no"), Attr(0x08, 3),
        FuncVar(3, 1)}},
      {&kCell8,
       {Int(2), Cat({Attr(0x04, 1), U16(4), U16(8)}), Num(0.5), Area3d(1, 0, 0, 3, 3), FuncVar(3, 100)}},
      {&kCell8,
       {Name(2), Ref3d(0, 1, 1), Int(0), FuncVar(3, 255), Cat({B({0x29}), U16(5)}), Ref(0, 0), kAdd}},
      {&kCell5,
       {Str5(B({0xC8, 0xF2})), Ref3d5(-1, 0, 0, 1, 1), Name5(1), NameX5(5, 2), FuncVar(1, 255),
        FuncVar(4, 0x7F)}},
  };
  for (const auto& f : formulas) {
    const Bytes whole = [&] {
      Bytes b;
      for (const Bytes& t : f.tokens) b.insert(b.end(), t.begin(), t.end());
      return b;
    }();
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; const Bytes& t : f.tokens) ends.push_back(at += t.size());
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
      const std::vector<std::uint8_t> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      const FormulaTokens t = ParseFormulaTokens(prefix, *f.site, FakeContext());
      ASSERT_EQ(t.kind, FormulaTokens::Kind::Expression);
      ExpectWellFormed(t.expression, *f.site);
      if (std::find(ends.begin(), ends.end(), cut) == ends.end()) {
        EXPECT_EQ(formula::text::SExpr(t.expression), "(uncomputable \"damaged formula\")") << "cut " << cut;
      }
    }
    EXPECT_TRUE(ParseFormulaTokens(whole, *f.site, FakeContext()).expression.Computable());
  }
}

}  // namespace
}  // namespace zumt::spreadsheet::xls
