// Rows: records across block boundaries, views that survive growth, copies, and records given as lists.
#include "platform/spreadsheet/rows.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zumt::spreadsheet {
namespace {

// Widths from one cell to thousands: each run
// crosses block boundaries, and a record's view taken early must still show
// what was written through it after thousands more records were added.
TEST(RowsTest, RecordsKeepTheirCellsAndViewsAcrossBlocks) {
  for (std::size_t width : {1u, 6u, 2048u, 3000u}) {
    SCOPED_TRACE(width);
    Rows rows(width);
    const std::size_t n = width >= 2048 ? 5 : 5000;
    std::span<Cell> first = rows.Add();
    first[width - 1] = Cell::MakeText("first");
    for (std::size_t i = 1; i < n; ++i) {
      std::span<Cell> r = rows.Add();
      r[0] = Cell::MakeNumber(static_cast<double>(i));
    }
    rows.Grow(n + 3);  // empty records at the end
    ASSERT_EQ(rows.size(), n + 3);
    EXPECT_EQ(first[width - 1].text, "first");
    EXPECT_EQ(rows[0][width - 1].text, "first");
    std::size_t i = 0;
    for (Row r : rows) {
      ASSERT_EQ(r.size(), width);
      if (i > 0 && i < n) {
        EXPECT_EQ(r[0].number, static_cast<double>(i)) << i;
      } else if (i >= n) {
        EXPECT_EQ(r[0].type, CellType::Empty) << i;
      }
      ++i;
    }
    EXPECT_EQ(i, n + 3);

    const Rows copy = rows;  // deep: changing the original leaves the copy
    rows[n - 1][0] = Cell::MakeText("changed");
    EXPECT_EQ(copy[n - 1][0].number, static_cast<double>(n - 1));
    EXPECT_EQ(copy[0][width - 1].text, "first");
    EXPECT_EQ(copy.size(), rows.size());
  }
}

TEST(RowsTest, RecordsGivenAsListsMustShareTheFirstWidth) {
  const Rows rows = {{Cell::MakeNumber(1), Cell::MakeText("a")}, {{}, Cell::MakeText("b")}};
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.Width(), 2u);
  EXPECT_EQ(rows[1][1].text, "b");
  EXPECT_TRUE(rows[1][0].IsNull());
  EXPECT_THROW((Rows{{Cell::MakeNumber(1)}, {Cell::MakeNumber(1), Cell::MakeNumber(2)}}),
               std::invalid_argument);
  const Rows none = {};
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.begin(), none.end());
}

}  // namespace
}  // namespace zumt::spreadsheet
