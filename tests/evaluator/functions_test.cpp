// Tests of the function library by family (math, aggregates, logical and information, text) over cells of every kind.
//
// Expected values are LibreOffice 7.4's (recalculated headless) except
// where a comment says "LibreOffice: ..."; there the forms' own platform is
// followed: a boolean is its own kind, not the number 1.
#include <gtest/gtest.h>

#include "platform/evaluator/functions.h"
#include "tests/evaluator/book.h"

namespace zumt::evaluator {
namespace {

using testing::Book;

struct Case {
  const char* formula;
  const char* expected;
  const char* at = "Z1000";  // the formula's cell, for implicit intersection
};

void ExpectAll(Book& book, std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(book.Shown(c.formula, c.at), c.expected) << c.formula;
}

// A1 1, A2 2.5, A3 "abc", A4 blank, A5 TRUE, A6 "3", A7 #DIV/0!, A8 0.1,
// A9 "", A10 " 4 ".
Book Mixed() {
  Book book;
  book.Number("A1", 1);
  book.Number("A2", 2.5);
  book.Text("A3", "abc");
  book.Boolean("A5", true);
  book.Text("A6", "3");
  book.Error("A7", formula::ErrorValue::Div0);
  book.Number("A8", 0.1);
  book.Text("A9", "");
  book.Text("A10", " 4 ");
  return book;
}

// A1 1, A2 2, A3 3, A4 "a", A5 "b", A6 "A", A7 blank, A8 -1, A9 0,
// A10 "Абв", A11 "ab?", A12 "1x", A13 TRUE.
Book Listed() {
  Book book;
  book.Number("A1", 1);
  book.Number("A2", 2);
  book.Number("A3", 3);
  book.Text("A4", "a");
  book.Text("A5", "b");
  book.Text("A6", "A");
  book.Number("A8", -1);
  book.Number("A9", 0);
  book.Text("A10", "Абв");
  book.Text("A11", "ab?");
  book.Text("A12", "1x");
  book.Boolean("A13", true);
  return book;
}

// The library is searched by first letter and length: the names at the
// ends of the table and of a letter's run are found, near misses are not.
TEST(Functions, FindsEachFunctionByItsExactName) {
  for (const char* name : {"ABS", "AND", "COUNTIFS", "IF", "IFERROR", "IFNA", "ISTEXT", "N", "NA", "NOT", "SUM",
                           "SUMPRODUCT", "TRUE", "VALUE", "VLOOKUP"}) {
    const FunctionSpec* f = FindFunction(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(f->name, name);
  }
  for (const char* name : {"", "sum", "Sum", "SU", "SUMX", "SUMIFSS", "IFS", "A", "ZZ", "_XLFN.SUM", "[SUM", "Ё",
                           "ABSOLUTE", "VLOOKUPS"})
    EXPECT_EQ(FindFunction(name), nullptr) << name;
}

TEST(Functions, MathRoundsByTheOfficeSuitesRules) {
  Book book;
  ExpectAll(book, {
      {"ROUND(2.5,0)", "3"}, {"ROUND(-2.5,0)", "-3"}, {"ROUND(1.005,2)", "1.01"},
      {"ROUND(2.675,2)", "2.68"}, {"ROUND(1234.5,-2)", "1200"}, {"ROUND(0.285,2)", "0.29"},
      {"ROUND(1.5)", "2"}, {"ROUND(0.5,0)", "1"}, {"ROUND(1.25,1.9)", "1.3"},
      {"ROUND(123,-1.5)", "120"}, {"ROUND(1.5,21)", "1.5"}, {"ROUND(1.5,-21)", "0"},
      {"ROUND(\"x\",1)", "#VALUE!"}, {"ROUND(1,1E9)", "#VALUE!"},
      {"ROUNDUP(1.001,2)", "1.01"}, {"ROUNDUP(0.1*3,1)", "0.3"}, {"ROUNDUP(-1.1,0)", "-2"},
      {"ROUNDUP(2.000000000000001,0)", "2"}, {"ROUNDDOWN(-1.999,2)", "-1.99"},
      {"ROUNDDOWN(2.9999999999999996,0)", "3"}, {"ROUNDDOWN(1E20+5,-1)", "1e+20"},
      {"INT(-1.5)", "-2"}, {"INT(0.1*3*10)", "3"}, {"INT(2.9999999999999996)", "3"}, {"INT(1E300)", "1e+300"},
      {"TRUNC(-1.59,1)", "-1.5"}, {"TRUNC(1.59)", "1"}, {"TRUNC(1234.5678,-2)", "1200"},
      {"TRUNC(1.5,25)", "1.5"}, {"TRUNC(2.9999999999999996)", "3"},
      {"MOD(-3,2)", "1"}, {"MOD(3,-2)", "-1"}, {"MOD(5.1,1)", "0.09999999999999964"},
      {"MOD(1,0)", "#DIV/0!"}, {"MOD(2^60,3)", "0"}, {"MOD(0.3,0.1)", "0"},
      {"MOD(10,3.3)", "0.10000000000000142"},
      {"SIGN(-0.0)", "0"}, {"SIGN(-3)", "-1"}, {"SIGN(\"2\")", "1"}, {"ABS(\"-2\")", "2"},
      {"ABS(-TRUE)", "1"}, {"ABS(NA())", "#N/A"},
  });
}

TEST(Functions, AggregatesTakeNumbersFromCellsAndConvertValuesGivenDirectly) {
  Book book = Mixed();
  book.Error("A11", formula::ErrorValue::NA);
  ExpectAll(book, {
      {"SUM(A1:A10)", "#DIV/0!"}, {"SUM(A1:A6)", "3.5"},  // LibreOffice: 4.5 (adds TRUE)
      {"SUM(A1:A11)", "#DIV/0!"}, {"SUM(A11,A1:A10)", "#N/A"},  // the first error met; LibreOffice may give another
      {"SUM(A1,A6)", "1"}, {"SUM(1,TRUE)", "2"}, {"SUM(1,\"x\")", "#VALUE!"},
      {"SUM(1,\"3\")", "4"}, {"SUM(\" 5% \")", "0.05"},  // LibreOffice: #VALUE! (a text given directly)
      {"SUM(1,,2)", "3"}, {"AVERAGE(A1,,A2)", "1.1666666666666667"}, {"MIN(5,)", "0"}, {"MAX(-5,)", "0"},
      {"PRODUCT(2,)", "0"}, {"COUNT(1,,3)", "3"}, {"COUNTA(1,,3)", "3"},
      {"SUM(A3:A4)", "0"}, {"SUM(0.1,0.2,-0.3)", "0"}, {"SUM(A1:A6,NA())", "#N/A"},
      {"COUNT(A1:A10)", "3"},  // LibreOffice: 4 (counts TRUE)
      {"COUNT(1,\"3\",TRUE,\"x\")", "3"}, {"COUNT(A7,1/0,2)", "1"},
      {"COUNTA(A1:A10)", "9"}, {"COUNTA(1,\"\",A4)", "2"},
      {"COUNTBLANK(A1:A10)", "2"},  // LibreOffice: 1 (an empty text typed in, not computed, is not blank there)
      {"COUNTBLANK(1)", "#VALUE!"},
      {"AVERAGE(A1:A2,A4,A8)", "1.2"}, {"AVERAGE(A3:A4)", "#DIV/0!"},
      {"MIN(A3:A4)", "0"}, {"MAX(A1:A3)", "2.5"}, {"MIN(A4,2)", "2"}, {"MAX(A5:A8)", "#DIV/0!"},
      {"MIN(\"a\",1)", "#VALUE!"}, {"MAX(-1,-2)", "-1"}, {"MAX(\"\",1)", "#VALUE!"},
      {"PRODUCT(A3:A4)", "0"}, {"PRODUCT(A1:A2)", "2.5"}, {"PRODUCT(A2,2,TRUE)", "5"},
      {"AVERAGE(1,\"3\")", "2"}, {"MIN(\"-1\",A1)", "-1"}, {"PRODUCT(\"2\",A2)", "5"},  // LibreOffice: #VALUE!
  });
}

TEST(Functions, SumProductMultipliesArraysElementByElement) {
  Book book = Listed();
  ExpectAll(book, {
      {"SUMPRODUCT(A1:A3,A1:A3)", "14"}, {"SUMPRODUCT(A1:A6)", "6"},
      {"SUMPRODUCT((A1:A6>1)*A1:A6)", "#VALUE!"}, {"SUMPRODUCT(A1:A3,A1:A2)", "#VALUE!"},
      {"SUMPRODUCT(A1:A13*1)", "#VALUE!"}, {"SUMPRODUCT(A7:A9,A7:A9)", "1"},
      {"SUMPRODUCT((A1:A3>1)*(A1:A3<3))", "1"}, {"SUMPRODUCT((A1:A3>=2)*A1:A3)", "5"},
      {"SUMPRODUCT(A1:A3>1)", "0"},  // LibreOffice: 2 (TRUE is 1 there); the forms' platform needs --(...)
      {"SUMPRODUCT(--(A1:A3>1))", "2"}, {"SUMPRODUCT(ABS(A8:A9))", "1"},
      {"SUMPRODUCT(IF(A1:A3>1,1,0))", "2"}, {"SUMPRODUCT(A1:A3*A1:A2)", "5"},
      {"SUMPRODUCT(IF(A1:A3>1,A1:A2,0))", "#N/A"}, {"SUMPRODUCT(A1:A3*A1:C1)", "6"},
      {"SUMPRODUCT(A1:A3*2)", "12"}, {"SUMPRODUCT(5)", "5"}, {"SUMPRODUCT(A1:A3,NA())", "#N/A"},
      {"SUMPRODUCT(LEN(A4:A6))", "3"},
  });
}

TEST(Functions, LogicalFunctionsEvaluateOnlyWhatTheyReturn) {
  Book book = Listed();
  book.Error("B1", formula::ErrorValue::NA);
  ExpectAll(book, {
      {"IF(A7,1,2)", "2"}, {"IF(1,A7)", "0"}, {"IF(0,1)", "FALSE"}, {"IF(0,1,)", "0"},
      {"IF(\"abc\",1,2)", "#VALUE!"}, {"IF(\"1\",1,2)", "1"}, {"IF(\"true\",1,2)", "1"},
      {"IF(A13,1,2)", "1"}, {"IF(B1,1,2)", "#N/A"}, {"IF(TRUE,1,B1)", "1"}, {"IF(FALSE,1/0,7)", "7"},
      {"IFERROR(1/0,\"e\")", "\"e\""}, {"IFERROR(A4,\"e\")", "\"a\""}, {"IFERROR(B1,)", "0"},
      {"IFNA(NA(),\"n\")", "\"n\""}, {"IFNA(1/0,\"n\")", "#DIV/0!"}, {"IFNA(3,1/0)", "3"},
      {"AND(A1:A3)", "TRUE"}, {"AND(A4:A6)", "#VALUE!"}, {"AND(\"TRUE\")", "#VALUE!"},
      {"OR(A7)", "#VALUE!"}, {"AND(1,\"x\")", "#VALUE!"}, {"OR(A1:A13)", "TRUE"},
      {"AND(A8:A9)", "FALSE"}, {"OR(A9,FALSE)", "FALSE"}, {"AND(B1,TRUE)", "#N/A"},
      {"NOT(2)", "FALSE"}, {"NOT(\"x\")", "#VALUE!"}, {"NOT(A7)", "TRUE"}, {"TRUE()", "TRUE"},
      {"FALSE()", "FALSE"},
  });
}

TEST(Functions, InformationFunctionsTellKindsApart) {
  Book book = Listed();
  book.Formula("B2", "\"\"");
  ExpectAll(book, {
      {"ISBLANK(A7)", "TRUE"}, {"ISBLANK(B2)", "FALSE"}, {"ISBLANK(\"\")", "FALSE"}, {"ISBLANK(A9)", "FALSE"},
      {"ISNUMBER(\"1\")", "FALSE"}, {"ISNUMBER(A9)", "TRUE"},
      {"ISNUMBER(A13)", "FALSE"},  // LibreOffice: TRUE
      {"ISTEXT(A4)", "TRUE"}, {"ISTEXT(A7)", "FALSE"}, {"ISERROR(1/0)", "TRUE"}, {"ISERR(NA())", "FALSE"},
      {"ISERR(1/0)", "TRUE"}, {"ISNA(NA())", "TRUE"}, {"ISERROR(A1:A3)", "TRUE"}, {"ISERROR(A1:A3)", "FALSE", "C2"},
      {"N(\"5\")", "0"}, {"N(A13)", "1"}, {"N(A1:A3)", "#VALUE!"}, {"N(A4)", "0"}, {"N(A3)", "3"},
      {"N(1/0)", "#DIV/0!"}, {"NA()", "#N/A"},
  });
}

TEST(Functions, TextFunctionsCountCharactersNotBytes) {
  Book book = Listed();
  ExpectAll(book, {
      {"LEN(123.45)", "6"}, {"LEN(\"Отчёт\")", "5"}, {"LEN(A7)", "0"},
      {"LEN(A13)", "4"},  // LibreOffice: 1 ("1")
      {"TRIM(\"  a   b  \")", "\"a b\""}, {"LEFT(\"abc\",-1)", "#VALUE!"}, {"LEFT(\"abc\")", "\"a\""},
      {"LEFT(\"abc\",10)", "\"abc\""}, {"LEFT(\"abc\",)", "\"\""}, {"RIGHT(\"абв\",2)", "\"бв\""},
      {"RIGHT(12345,2)", "\"45\""}, {"MID(\"abcdef\",2,3)", "\"bcd\""}, {"MID(\"abc\",0,1)", "#VALUE!"},
      {"MID(\"abc\",5,1)", "\"\""}, {"MID(\"abc\",2,-1)", "#VALUE!"}, {"MID(\"Отчёт\",2,3)", "\"тчё\""},
      {"UPPER(\"абвёa\")", "\"АБВЁA\""}, {"LOWER(\"АБВЁ\")", "\"абвё\""}, {"UPPER(A10)", "\"АБВ\""},
      {"EXACT(\"a\",\"A\")", "FALSE"}, {"EXACT(1,\"1\")", "TRUE"},
      {"CONCATENATE(\"a\",1,TRUE)", "\"a1TRUE\""},  // LibreOffice: "a11"
      {"CONCATENATE(A1:A3)", "#VALUE!"}, {"CONCATENATE(A1:A3)", "\"2\"", "C2"},
      {"CONCATENATE(\"a\",NA())", "#N/A"}, {"\"Строка \"&A1&\" из \"&A3", "\"Строка 1 из 3\""},
  });
}

}  // namespace
}  // namespace zumt::evaluator
