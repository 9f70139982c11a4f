// A FIFO named as a workbook is refused at once instead of waiting for a writer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/spreadsheet/workbook.h"

namespace zumt::spreadsheet {
namespace {

TEST(BadInput, OpenRefusesAFifo) {
  const std::string fifo = ::testing::TempDir() + "/workbook_test_fifo.xls";
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(Workbook::Open(fifo), SpreadsheetError);
  ::unlink(fifo.c_str());
}

}  // namespace
}  // namespace zumt::spreadsheet
