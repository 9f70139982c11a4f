// Every fixture form saved in each modern format gives the tables of its legacy twin, cell by cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/spreadsheet/workbook.h"
#include "tests/spreadsheet/biff_test_util.h"

namespace zumt::spreadsheet {
namespace {

const std::string kFixtures = ZUMT_FIXTURES_DIR;

// The legacy fixtures (tests/fixtures/make_fixtures.sh writes the twins
// from the same definitions; the encrypted form has no modern twin).
const char* const kLegacy[] = {"form_failed.xls",
                               "form_clean.xls",
                               "form_captions.xls",
                               "form_unknown_code.xls",
                               "form_numeric_code.xls",
                               "form_no_data_adr.xls",
                               "form_no_t_check.xls",
                               "form_template.xlt",
                               "form_gnumeric.xls",
                               "form_biff5_1251.xls",
                               "form_b_only.xls",
                               "types.xls",
                               "big_sst.xls"};

// A twin is the legacy file's base name with one of these endings, and
// must be read as this format.
const struct {
  const char* suffix;
  WorkbookFormat format;
} kTwins[] = {
    {".xlsx", WorkbookFormat::OfficeOpenXml},           // LibreOffice
    {".xltx", WorkbookFormat::OfficeOpenXml},           // LibreOffice, template
    {".gnumeric.xlsx", WorkbookFormat::OfficeOpenXml},  // Gnumeric
};

std::string Describe(const Cell& c) { return testutil::Token(c); }

// Compares every table of `twin` with the same table of `legacy`, cell by
// cell, read whole and read with deferred texts.
void ExpectSameTables(const Workbook& legacy, const Workbook& twin, const std::string& what) {
  // The same names, in whatever order the writer stored them.
  std::vector<std::string> want = legacy.TableNames(), got = twin.TableNames();
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want) << what;
  for (const std::string& name : legacy.TableNames()) {
    for (bool deferred : {false, true}) {
      ReadOptions options;
      options.deferText = deferred;
      const Table want = legacy.ReadTable(name);
      Table got = twin.ReadTable(name, options);
      const std::string where = what + " " + name + (deferred ? " (deferred)" : "");
      EXPECT_EQ(got.name, want.name) << where;
      EXPECT_EQ(got.columns, want.columns) << where;
      ASSERT_EQ(got.rows.size(), want.rows.size()) << where;
      for (std::size_t r = 0; r < want.rows.size(); ++r) {
        ASSERT_EQ(got.rows[r].size(), want.rows[r].size()) << where << " row " << r;
        for (std::size_t c = 0; c < want.rows[r].size(); ++c) {
          got.Resolve(got.rows[r][c]);
          EXPECT_EQ(Describe(got.rows[r][c]), Describe(want.rows[r][c]))
              << where << " row " << r + 1 << " column " << want.columns[c];
        }
      }
    }
  }
}

TEST(FormatTwins, EveryFormatGivesTheTablesOfTheLegacyTwin) {
  int compared = 0;
  for (const char* file : kLegacy) {
    const auto legacy = Workbook::Open(kFixtures + "/" + file);
    const std::string base = std::filesystem::path(file).stem();
    for (const auto& twin : kTwins) {
      const std::string name = base + twin.suffix;
      const auto modern = Workbook::Open(kFixtures + "/" + name);
      EXPECT_EQ(modern->Format(), twin.format) << name;
      ExpectSameTables(*legacy, *modern, name);
      ++compared;
    }
  }
  EXPECT_EQ(compared, std::size(kLegacy) * std::size(kTwins));
}

}  // namespace
}  // namespace zumt::spreadsheet
