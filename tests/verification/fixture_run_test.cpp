// The run over real fixture workbooks, through the workbook data source.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "verification/fixture_entries.h"
#include "verification/verification_run.h"
#include "environment.h"

namespace zumt {
namespace {

using namespace expect;

// Every run in a test writes the same report file. The shell and message services are replaced by
// recorders, so opened_ lists, in call order, each report opened and each message shown.
class FixtureRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zumt::test::UseCLocale();
    services_.ShellOpen = [this](const std::string& path, shell::ShowState) { opened_.push_back(path); };
    services_.ShowMessage = [this](const std::string& text) { opened_.push_back("message: " + text); };
  }
  std::string report() const { return dir_ / "Errors.txt"; }
  TempDir dir_{"fixture-run"};
  RunServices services_;
  std::vector<std::string> opened_;
};

TEST_F(FixtureRunTest, EditionsAcceptTheirOwnCodes) {
  const std::vector<std::string> list = {FixturePath("form_b_only.xls"), FixturePath("form_failed.xls")};
  {
    VerificationCore core(EditionB(), report());
    const RunSummary summary = RunVerification(core, CheckedPaths(list), services_);
    EXPECT_EQ(ReadReport(report()),
              RecognisedEntry(list[0], EditionBFormBody()) + RecognisedEntry(list[1], StandardFormBody()));
    EXPECT_EQ(summary.withFailedChecks, 2);
    // After a full run the form connection is left closed.
    EXPECT_FALSE(core.FormConnection().IsOpen());
  }
  VerificationCore core(EditionA(), report());
  const RunSummary summary = RunVerification(core, CheckedPaths(list), services_);
  EXPECT_EQ(ReadReport(report()), UnknownEntry(list[0]) + RecognisedEntry(list[1], StandardFormBody()));
  EXPECT_EQ(summary.unknown, 1);
  // Each completed run opened its report once, and no message was shown.
  EXPECT_EQ(opened_, (std::vector<std::string>{report(), report()}));
}

// A workbook without T_Check throws out of the run. The entries before it stay in the report,
// those after it are never written, and the report is not opened.
TEST_F(FixtureRunTest, AWorkbookWithoutTCheckEndsTheRun) {
  const std::vector<std::string> list = {FixturePath("form_clean.xls"), FixturePath("form_no_t_check.xls"),
                                         FixturePath("form_failed.xls")};
  VerificationCore core(EditionA(), report());
  std::string message;
  try {
    RunVerification(core, CheckedPaths(list), services_);
  } catch (const std::exception& e) {
    message = e.what();
  }
  EXPECT_NE(message, "");
  const std::string first = RecognisedEntry(list[0], CleanFormBody());
  const std::string bytes = ReadReport(report());
  EXPECT_EQ(bytes.substr(0, first.size()), first);
  EXPECT_EQ(bytes.find("form_failed"), std::string::npos);
  EXPECT_TRUE(opened_.empty());
  // The report is released: a new run writes it again.
  RunVerification(core, CheckedPaths({list[0]}), services_);
  EXPECT_EQ(ReadReport(report()), first);
}

// A form saved in a newer format gives the report that its legacy twin
// gives, paths aside, in either edition; a run that an error ends (no
// T_Check) ends alike.
TEST_F(FixtureRunTest, NewerFormatsReportAsTheirLegacyTwins) {
  std::vector<std::pair<std::string, std::string>> twins = {
      {"form_failed.ods", "form_failed.xls"},
      {"form_template.ots", "form_template.xlt"},
      {"form_clean.ods", "form_clean.xls"},
      {"form_captions.ods", "form_captions.xls"},
      {"form_unknown_code.ods", "form_unknown_code.xls"},
      {"form_numeric_code.ods", "form_numeric_code.xls"},
      {"form_no_data_adr.ods", "form_no_data_adr.xls"},
      {"form_no_t_check.ods", "form_no_t_check.xls"},
      {"form_b_only.ods", "form_b_only.xls"},
      {"big_sst.ods", "big_sst.xls"},
  };
  // Every form's Office Open XML twins, as LibreOffice and Gnumeric save them.
  for (const std::string legacy :
       {"form_failed.xls", "form_clean.xls", "form_captions.xls", "form_unknown_code.xls",
        "form_numeric_code.xls", "form_no_data_adr.xls", "form_no_t_check.xls", "form_template.xlt",
        "form_gnumeric.xls", "form_biff5_1251.xls", "form_b_only.xls", "big_sst.xls"}) {
    // Adds three newer-format twins for each legacy workbook, named by replacing the extension.
    for (const char* suffix : {".xlsx", ".xltx", ".gnumeric.xlsx"})
      twins.emplace_back(legacy.substr(0, legacy.rfind('.')) + suffix, legacy);
  }
  for (const EditionProfile& edition : {EditionA(), EditionB()}) {
    // A fresh core for each path keeps one run's state out of the next. The exception text is
    // captured so that a failing run is compared instead of ending the test.
    auto run = [&](const std::string& path) {
      VerificationCore core(edition, report());
      std::string message;
      try {
        RunVerification(core, CheckedPaths({path}), services_);
      } catch (const std::exception& e) {
        message = e.what();
      }
      return std::make_pair(ReadReport(report()), message);
    };
    for (const auto& [modern, legacy] : twins) {
      SCOPED_TRACE(modern);
      const std::string modernPath = FixturePath(modern), legacyPath = FixturePath(legacy);
      auto [want, wantMessage] = run(legacyPath);
      const std::string from = Cp1251(legacyPath), to = Cp1251(modernPath);
      // Paths appear in the report in code page 1251, so the swap is done on encoded bytes. The
      // search resumes past the inserted text, so a modern path that contains the legacy one is
      // not replaced twice.
      for (std::size_t at = want.find(from); at != std::string::npos; at = want.find(from, at + to.size()))
        want.replace(at, from.size(), to);
      const auto [got, gotMessage] = run(modernPath);
      EXPECT_EQ(got, want);
      EXPECT_EQ(gotMessage, wantMessage);
      // Requires the modern path to appear in the report, so two empty reports cannot pass as
      // equal.
      EXPECT_NE(got.find(to), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zumt
