// The pieces of the OpenDocument reader that need no container: range
// addresses as named ranges and named expressions write them, and the
// lexical forms of typed cell values.
#include "platform/spreadsheet/ods/values.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "platform/spreadsheet/error_values.h"
#include "platform/spreadsheet/ods/cell_address.h"

namespace zumt::spreadsheet::ods {
namespace {

struct RangeCase {
  const char* text;
  bool expression;    // table:expression rather than table:cell-range-address
  const char* sheet;  // nullptr: not one range
  std::uint32_t firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
};

TEST(OdsRangeAddress, ReadsOneRangeOnOneSheetAndNothingElse) {
  const RangeCase cases[] = {
      {"$Data_Adr.$A$1:.$C$6", false, "Data_Adr", 0, 0, 5, 2},
      {"$Титул.$B$3:.$D$8", false, "Титул", 2, 1, 7, 3},
      {"Sheet1.A1:Sheet1.C6", false, "Sheet1", 0, 0, 5, 2},
      {"$'O''Brien'.$A$1:.$B$2", false, "O'Brien", 0, 0, 1, 1},
      {"$'Лист 1.2'.$A$1:$'Лист 1.2'.$B$2", false, "Лист 1.2", 0, 0, 1, 1},
      {"$Sheet.$C$6:.$A$1", false, "Sheet", 0, 0, 5, 2},  // corners in either order
      {"$Sheet.$XFD$1048576", false, "Sheet", 1048575, 16383, 1048575, 16383},
      {".A1:.B2", false, "", 0, 0, 1, 1},                       // no sheet: the base cell's
      {"$Sheet.$A$1:$Other.$B$2", false, nullptr},              // over two sheets
      {"$Sheet.$A$1:.$B$2 $Sheet.$D$1:.$E$2", false, nullptr},  // a list
      {"$Sheet.$A$0", false, nullptr},
      {"$Sheet.$A$1048577", false, nullptr},
      {"$Sheet.$XFE$1", false, nullptr},
      {"$Sheet.$A:.$C", false, nullptr},  // whole columns
      {"$'Unclosed.$A$1", false, nullptr},
      {"", false, nullptr},
      {"[$Data_Adr.$A$1:.$C$6]", true, "Data_Adr", 0, 0, 5, 2},
      {"of:=[$'My sheet'.$B$2:.$C$3]", true, "My sheet", 1, 1, 2, 2},
      {"$Sheet.$A$1:.$B$2", true, "Sheet", 0, 0, 1, 1},
      {"[$'a]b'.A1]", true, "a]b", 0, 0, 0, 0},
      {"42", true, nullptr},
      {"([$S.$A$1:.$A$2]~[$S.$C$1:.$C$2])", true, nullptr},
      {"[$S.$A$1]+1", true, nullptr},
      {"[$S.$A$1]~[$S.$C$1]", true, nullptr},
      {"SUM([$S.$A$1:.$A$2])", true, nullptr},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto r = c.expression ? ParseRangeExpression(c.text) : ParseCellRange(c.text);
    if (!c.sheet) {
      EXPECT_FALSE(r.has_value());
      continue;
    }
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->sheet, c.sheet);
    EXPECT_EQ(r->area.firstRow, c.firstRow);
    EXPECT_EQ(r->area.firstCol, c.firstCol);
    EXPECT_EQ(r->area.lastRow, c.lastRow);
    EXPECT_EQ(r->area.lastCol, c.lastCol);
  }
}

TEST(OdsValues, DatesAndTimesAreSerialsOfThe1900System) {
  const struct {
    const char* text;
    bool duration;
    double serial;  // NAN: refused
  } cases[] = {
      {"2009-03-05", false, 39877},
      {"2009-03-05T18:00:00", false, 39877.75},
      {"2009-03-05T18:00:00.5", false, 39877.75 + 0.5 / 86400},
      {"2009-03-05T18:00:00Z", false, 39877.75},
      {"2009-03-05T18:00:00+03:00", false, 39877.75},
      {"1899-12-30", false, 0},
      {"1899-12-29", false, -1},
      {"2000-02-29", false, 36585},
      {"2009-02-29", false, NAN},
      {"2009-13-01", false, NAN},
      {"2009-3-5", false, NAN},
      {"05.03.2009", false, NAN},
      {"2009-03-05T25:00:00", false, NAN},
      {"2009-03-05 junk", false, NAN},
      // LibreOffice's own sums, to the last bit (its legacy workbooks hold these).
      {"2021-01-01T10:10:10", false, 44197.423726851848},
      {"PT10H10M10.123456S", true, 0.4237282807407407},
      {"PT13H30M00S", true, 0.5625},
      {"PT36H", true, 1.5},
      {"P1DT12H", true, 1.5},
      {"-PT6H", true, -0.25},
      {"PT0.5S", true, 0.5 / 86400},
      {"P1Y", true, NAN},
      {"PT", true, NAN},
      {"13:30:00", true, NAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> v = c.duration ? ParseDuration(c.text) : ParseDate(c.text);
    if (std::isnan(c.serial)) {
      EXPECT_FALSE(v.has_value());
    } else {
      ASSERT_TRUE(v.has_value());
      EXPECT_EQ(*v, c.serial);
    }
  }
}

TEST(OdsValues, NumbersBooleansAndErrorTexts) {
  EXPECT_EQ(ParseNumber("3.25"), 3.25);
  EXPECT_EQ(ParseNumber("-17.5"), -17.5);
  EXPECT_EQ(ParseNumber("1E-3"), 0.001);
  EXPECT_EQ(ParseNumber(" +42 "), 42);
  EXPECT_EQ(ParseNumber("0.1"), 0.1);
  EXPECT_FALSE(ParseNumber("3,25").has_value());
  EXPECT_FALSE(ParseNumber("").has_value());
  EXPECT_FALSE(ParseNumber("12abc").has_value());
  EXPECT_EQ(ParseBoolean("true"), true);
  EXPECT_EQ(ParseBoolean("0"), false);
  EXPECT_FALSE(ParseBoolean("TRUE").has_value());
  EXPECT_EQ(ErrorValueCode("#DIV/0!"), 7);
  EXPECT_EQ(ErrorValueCode("#N/A"), 42);
  EXPECT_EQ(ErrorValueCode("#NULL!"), 0);
  EXPECT_EQ(ErrorValueCode("#NAME?"), 29);
  EXPECT_FALSE(ErrorValueCode("Err:502").has_value());
}

// Plain decimals take a shorter path than other numbers: each reads to the
// last bit as the general parse of the same digits, signed zero included,
// and what the general parse refuses stays refused.
TEST(OdsValues, PlainDecimalsReadAsTheGeneralParse) {
  const char* const numbers[] = {
      "0",       "-0",         "-0.0",  "4311",  "626.39", "-17.25", "0.1",  "0.3",  "1.",
      ".5",      "-.5",        "+.5",   " 7 ",   "000000000000001.5",   "123456789012345",
      "999999999999999",       "1234567890123456",  "12345678901234567", "0.000000000000001",
      "9007199254740993",      "1.0000000000000002", "99999999.99999999", "1e5", "2.5E-3",
  };
  for (const char* text : numbers) {
    SCOPED_TRACE(text);
    std::string_view digits(text);
    while (digits.front() == ' ') digits.remove_prefix(1);
    while (digits.back() == ' ') digits.remove_suffix(1);
    if (digits.front() == '+') digits.remove_prefix(1);
    double expected = 0;
    ASSERT_EQ(std::from_chars(digits.data(), digits.data() + digits.size(), expected).ec, std::errc());
    const std::optional<double> got = ParseNumber(text);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, expected);
    EXPECT_EQ(std::signbit(*got), std::signbit(expected));
  }
  for (const char* text : {".", "-", "-.", "1.2.3", "--5", "1-", "12 3", "0x10", "1,5", "５"}) {
    EXPECT_FALSE(ParseNumber(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace zumt::spreadsheet::ods
