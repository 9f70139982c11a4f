// One form in every format: each fixture saved in a newer format reads, table
// by table and cell by cell, exactly as its legacy twin.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/spreadsheet/biff_globals.h"
#include "platform/spreadsheet/workbook.h"
#include "tests/spreadsheet/biff_test_util.h"

namespace zumt::spreadsheet {
namespace {

const std::string kFixtures = ZUMT_FIXTURES_DIR;

struct Twin {
  const char* file;
  const char* legacy;
  WorkbookFormat format;
};

// Every table, in name order, read whole and read with deferred texts
// (then resolved): the two must give the same dump.
std::string DumpAll(const Workbook& wb) {
  std::vector<std::string> names = wb.TableNames();
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return biff::FoldCase(a) < biff::FoldCase(b); });
  ReadOptions deferred;
  deferred.deferText = true;
  std::string out;
  for (const std::string& n : names) {
    const std::string whole = testutil::Dump(wb.ReadTable(n));
    Table lazy = wb.ReadTable(n, deferred);
    for (Row& row : lazy.rows) {
      for (Cell& c : row) lazy.Resolve(c);
    }
    EXPECT_EQ(testutil::Dump(lazy), whole) << n;
    out += whole;
  }
  return out;
}

class CrossFormat : public ::testing::TestWithParam<Twin> {};

TEST_P(CrossFormat, ReadsAsItsLegacyTwin) {
  const Twin& t = GetParam();
  const auto modern = Workbook::Open(kFixtures + "/" + t.file);
  const auto legacy = Workbook::Open(kFixtures + "/" + t.legacy);
  EXPECT_EQ(modern->Format(), t.format);
  EXPECT_EQ(DumpAll(*modern), DumpAll(*legacy));
}

constexpr WorkbookFormat kOds = WorkbookFormat::OpenDocument;

INSTANTIATE_TEST_SUITE_P(Fixtures, CrossFormat,
                         ::testing::Values(Twin{"form_failed.ods", "form_failed.xls", kOds},
                                           Twin{"form_template.ots", "form_template.xlt", kOds},
                                           Twin{"form_clean.ods", "form_clean.xls", kOds},
                                           Twin{"form_captions.ods", "form_captions.xls", kOds},
                                           Twin{"form_unknown_code.ods", "form_unknown_code.xls", kOds},
                                           Twin{"form_numeric_code.ods", "form_numeric_code.xls", kOds},
                                           Twin{"form_no_data_adr.ods", "form_no_data_adr.xls", kOds},
                                           Twin{"form_no_t_check.ods", "form_no_t_check.xls", kOds},
                                           Twin{"form_b_only.ods", "form_b_only.xls", kOds},
                                           Twin{"types.ods", "types.xls", kOds},
                                           Twin{"big_sst.ods", "big_sst.xls", kOds}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           std::replace(n.begin(), n.end(), '.', '_');
                           return n;
                         });

}  // namespace
}  // namespace zumt::spreadsheet
