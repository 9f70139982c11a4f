// The report entry that Verification writes, compared byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "verification/expected_report.h"
#include "verification/fake_data.h"
#include "verification/verification_core.h"
#include "environment.h"

namespace zumt {
namespace {

using expect::ReadReport;
using expect::RecognisedEntry;
using expect::UnknownEntry;
using fake::Result;

// Each row is {caption text, element id}. For example, {"Форма № 1-ЗУ", "P_FormName"} supplies the
// form-name line of an entry.
Result Captions(std::vector<std::vector<fake::Value>> rows) {
  return Result{{"CaptionInForm", "ID_Element"}, std::move(rows)};
}
// The row for each name gets an ID_Check that counts up from 1, and its form, section, rule and
// Result are all "1". For two names the checks are "1" and "2", which the outcome checks below
// compare against.
Result FailedChecks(std::vector<fake::Value> names) {
  Result r{{"ID_Form", "ID_Section", "ID_Rule", "ID_Check", "Name", "Result"}, {}};
  int n = 0;
  for (auto& name : names) r.rows.push_back({"1", "1", "1", std::to_string(++n), name, "1"});
  return r;
}
// Both results sit in one workbook under the keys of the two queries Verification runs, so one
// connected core answers both from it.
fake::Workbook Book(Result captions, Result failed) {
  fake::Workbook book;
  book.results[queries::kCaptions] = std::move(captions);
  book.results[queries::kFailedChecks] = std::move(failed);
  return book;
}

class ReportTest : public ::testing::Test {
 protected:
  // Every test starts from the C locale through the shared environment helper, so the expected
  // entries do not depend on the machine's locale.
  void SetUp() override { zumt::test::UseCLocale(); }
  // A core whose connection is open on `book` (as the run leaves it).
  VerificationCore& Core(const fake::Workbook& book, const std::string& path = "/data/Форма 1.xls") {
    // Storing the workbook under "form.xls", the file the DBQ below ends in, replaces whatever an
    // earlier call stored there. This lets a loop call Core once per case.
    library_["form.xls"] = book;
    auto connection = std::make_unique<fake::FakeConnection>(library_);
    auto query = std::make_unique<fake::FakeQuery>(*connection);
    connection->SetConnectionString("DSN=DataWela;DBQ=/d/form.xls;");
    connection->Open();
    // The raw pointer is taken before ownership moves into the core. It stays usable only while
    // core_ holds that query, and the next call to Core replaces core_.
    query_ = query.get();
    core_ = std::make_unique<VerificationCore>(EditionA(), std::move(connection), std::move(query), report());
    // The default path has Cyrillic letters, so every entry header also exercises the Windows-1251
    // conversion of the path.
    core_->CurrentFile = path;
    return *core_;
  }
  std::string report() const { return dir_ / "Errors.txt"; }

  expect::TempDir dir_{"report"};
  fake::Library library_;
  // Non-owning; null until Core has run.
  fake::FakeQuery* query_ = nullptr;
  std::unique_ptr<VerificationCore> core_;
};

// There are two P_Name rows, and only the first reaches an entry: "Второе название" appears in no
// expected body.
const Result kCaptionRows = Captions({{"0606024", "P_OKUD"},
                                      {"Форма № 1-ЗУ", "P_FormName"},
                                      {"Сведения о земле", "P_Name"},
                                      {"Второе название", "P_Name"}});

// body is every line RecognisedEntry expects after the header. Its last failedCount lines are the
// failed-check names.
struct EntryCase {
  const char* what;
  Result captions;
  Result failed;
  std::vector<std::string> body;
  int failedCount;
};

TEST_F(ReportTest, RecognisedDocumentEntries) {
  const EntryCase cases[] = {
      {"failed checks in the order of the query, first caption rows only",
       kCaptionRows,
       FailedChecks({"Строка 01 >= строки 02", "Графа 3 = сумме граф 4-6"}),
       {"Форма № 1-ЗУ", "Сведения о земле", "Строка 01 >= строки 02", "Графа 3 = сумме граф 4-6"},
       2},
      {"no failed check",
       kCaptionRows,
       FailedChecks({}),
       {"Форма № 1-ЗУ", "Сведения о земле", "Ошибки в документе не найдены."},
       0},
      {"no caption rows at all: neither caption line",
       Captions({}),
       FailedChecks({}),
       {"Ошибки в документе не найдены."},
       0},
      {"missing P_FormName and P_Name rows: empty lines",
       Captions({{"0606024", "P_OKUD"}}),
       FailedChecks({"Проверка"}),
       {"", "", "Проверка"},
       1},
      {"element ids match whatever their case, a null caption is an empty line",
       Captions({{std::nullopt, "p_formname"}, {"Имя", "P_NAME"}}),
       FailedChecks({"x"}),
       {"", "Имя", "x"},
       1},
      {"a wording with a line break, an empty and a null wording",
       kCaptionRows,
       FailedChecks({"первая\r\nвторая", "", std::nullopt, "конец\n"}),
       {"Форма № 1-ЗУ", "Сведения о земле", "первая\r\nвторая", "", "", "конец\n"},
       4},
  };
  // Each case builds a fresh core on its own workbook, and the run flag is true, so the report
  // holds only that case's entry.
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.what);
    VerificationCore& core = Core(Book(c.captions, c.failed));
    EntryOutcome outcome;
    // Three stale checks are left in the outcome, so the size assertion below proves Verification
    // replaces the list rather than appending to it.
    outcome.failedChecks.resize(3);  // left from an earlier entry
    core.Verification(true, "0606024", &outcome, true);
    EXPECT_EQ(ReadReport(report()), RecognisedEntry("/data/Форма 1.xls", c.body));
    // The outcome lists what the entry lists, each check with its keys.
    EXPECT_TRUE(outcome.recognised);
    ASSERT_EQ(outcome.failedChecks.size(), static_cast<std::size_t>(c.failedCount));
    for (int i = 0; i < c.failedCount; ++i) {
      const FailedCheck& check = outcome.failedChecks[static_cast<std::size_t>(i)];
      // The failed names are the trailing failedCount lines of body. With 4 body lines and 2
      // failures, i=0 reads body[2] and i=1 reads body[3].
      EXPECT_EQ(check.name, c.body[c.body.size() - static_cast<std::size_t>(c.failedCount - i)]);
      EXPECT_EQ(check.form.ToText(), "1");
      // The check key follows FailedChecks' numbering, so the i-th failure has ID_Check i+1.
      EXPECT_EQ(check.check.ToText(), std::to_string(i + 1));
    }
    EXPECT_EQ(outcome.failedCount, static_cast<std::size_t>(c.failedCount));
    // Not asked for, the failed checks are only counted.
    EntryOutcome counted;
    counted.failedChecks.resize(2);
    // Without the fourth argument the list is cleared but the count is still filled. Because the
    // run flag is true again, the file is truncated and holds the same single entry.
    core.Verification(true, "0606024", &counted);
    EXPECT_EQ(ReadReport(report()), RecognisedEntry("/data/Форма 1.xls", c.body));
    EXPECT_EQ(counted.failedCount, static_cast<std::size_t>(c.failedCount));
    EXPECT_TRUE(counted.failedChecks.empty());
    // qwData is left closed, without SQL text and without a filter.
    EXPECT_FALSE(query_->IsOpen());
    EXPECT_EQ(query_->SqlText(), "");
    EXPECT_FALSE(query_->Filtered());
    EXPECT_EQ(query_->Filter(), "");
  }
}

TEST_F(ReportTest, CharactersOutsideWindows1251BecomeQuestionMarks) {
  VerificationCore& core = Core(
      Book(Captions({{"Σ 中 ✓ ok", "P_FormName"}, {"€", "P_Name"}}), FailedChecks({})), "/data/日本.xls");
  core.Verification(true, "0000001");
  EXPECT_EQ(ReadReport(report()),
            RecognisedEntry("/data/??.xls", {"? ? ? ok", "€", "Ошибки в документе не найдены."}));
}

TEST_F(ReportTest, UnknownDocumentIsTheBannerAndLeavesTheQueryAlone) {
  // Both the empty code and "0" produce the unknown banner.
  for (const char* code : {"", "0"}) {
    SCOPED_TRACE(std::string("code '") + code + "'");
    VerificationCore& core = Core(Book(kCaptionRows, FailedChecks({"x"})));
    // The query is left open on the captions query and moved to the second row. The unknown entry
    // must leave this position untouched.
    core.RunQuery(queries::kCaptions);  // as identification may have left it
    query_->Next();
    core.Verification(true, code);
    const std::string bytes = expect::ReadBytes(report());
    // Exactly nine lines, byte for byte.
    EXPECT_EQ(expect::Normalized(bytes), UnknownEntry("/data/Форма 1.xls"));
    // The same entry is spelled out byte by byte in Windows-1251. Normalized has put <DATE> and
    // <TIME> in place of the clock, and two lines of 66 asterisks surround the banner.
    EXPECT_EQ(
        expect::Normalized(bytes),
        "\xD4\xE0\xE9\xEB: /data/\xD4\xEE\xF0\xEC\xE0 1.xls\r\n"
        "\xC4\xE0\xF2\xE0: <DATE>   <TIME>\r\n" +
            std::string(66, '*') + "\r\n" + expect::kUnknown + "\r\n" + std::string(66, '*') +
            "\r\n"
            "\xCF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 \xE7\xE0\xE2\xE5\xF0\xF8\xE5\xED\xE0: <TIME>.\r\n\r\n\r\n\r\n");
    // The query still stands where Next left it: the second captions row, whose ID_Element is
    // "P_FormName".
    EXPECT_TRUE(query_->IsOpen());
    EXPECT_EQ(query_->SqlText(), queries::kCaptions);
    EXPECT_EQ(query_->FieldText("ID_Element"), "P_FormName");
    // Left from an earlier entry.
    EntryOutcome outcome;
    // Every field is filled as if left over, and an unknown entry must reset each one.
    outcome.recognised = true;
    outcome.failedChecks.resize(1);
    outcome.failedCount = 1;
    outcome.uncomputedChecks.resize(1);
    outcome.uncomputedCount = 1;
    outcome.recomputed = true;
    core.Verification(true, code, &outcome);
    EXPECT_FALSE(outcome.recognised);
    EXPECT_TRUE(outcome.failedChecks.empty());
    EXPECT_EQ(outcome.failedCount, 0u);
    EXPECT_TRUE(outcome.uncomputedChecks.empty());
    EXPECT_EQ(outcome.uncomputedCount, 0u);
    EXPECT_FALSE(outcome.recomputed);
  }
}

// Codes are compared with "0" byte by byte. "/" (0x2F) and a leading space (0x20) sort below '0'
// and are unknown, while "00" (longer) and 0xD0 sort above it and are recognised.
TEST_F(ReportTest, RecognitionIsAByteWiseComparisonWithZero) {
  struct Case {
    const char* code;
    bool recognised;
  } cases[] = {{"0606024", true}, {"00", true}, {"1", true},  {"\xD0\x90", true},  // a UTF-8 letter
               {"0", false},      {"", false},  {"/", false}, {" 0606024", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    VerificationCore& core = Core(Book(Captions({}), FailedChecks({})));
    core.Verification(true, c.code);
    const std::string bytes = ReadReport(report());
    // A code counts as recognised exactly when the banner is absent from the report.
    EXPECT_EQ(bytes.find(expect::kUnknown) == std::string::npos, c.recognised);
  }
}

TEST_F(ReportTest, EntriesAppendAndTheFirstEntryOfALaterRunTruncates) {
  VerificationCore& core = Core(Book(kCaptionRows, FailedChecks({"a"})), "/a.xls");
  // With the run flag true, this entry truncates the report.
  core.Verification(true, "0606024");
  core.CurrentFile = "/b.xls";
  // With the run flag false, this entry is appended after /a.xls, even though it is unknown.
  core.Verification(false, "");
  const std::string first = RecognisedEntry("/a.xls", {"Форма № 1-ЗУ", "Сведения о земле", "a"});
  EXPECT_EQ(ReadReport(report()), first + UnknownEntry("/b.xls"));

  core.CurrentFile = "/c.xls";
  // The run flag is true again, so both earlier entries are gone.
  core.Verification(true, "0");
  EXPECT_EQ(ReadReport(report()), UnknownEntry("/c.xls"));
}

TEST_F(ReportTest, AnErrorWhileFilteringSwitchesFilteringOffFirst) {
  for (const char* refused : {"P_FormName", "P_Name"}) {
    SCOPED_TRACE(refused);
    VerificationCore& core = Core(Book(kCaptionRows, FailedChecks({})));
    // The query throws once a filter selects this element id. Both caption ids are tried, so each
    // filtering step is covered.
    query_->failOnFilterValue = refused;
    EXPECT_THROW(core.Verification(true, "0606024"), DataError);
    // Even after the error, the query is left unfiltered with an empty filter.
    EXPECT_FALSE(query_->Filtered());
    EXPECT_EQ(query_->Filter(), "");
  }
}

TEST_F(ReportTest, DataErrorsLeaveVerification) {
  // A workbook without T_Check: the failed-checks query is refused.
  fake::Workbook noChecks;
  // This workbook has only the captions result, so the failed-checks query has nothing to answer
  // with.
  noChecks.results[queries::kCaptions] = kCaptionRows;
  // A captions result without the CaptionInForm column.
  fake::Workbook noCaption = Book(Result{{"X", "ID_Element"}, {{"a", "P_FormName"}}}, FailedChecks({}));
  // A failed-checks result without Name.
  fake::Workbook noName = Book(kCaptionRows, Result{{"ID_Form", "Result"}, {{"1", "1"}}});
  for (const fake::Workbook* book : {&noChecks, &noCaption, &noName}) {
    VerificationCore& core = Core(*book);
    EXPECT_THROW(core.Verification(true, "0606024"), DataError);
    EXPECT_FALSE(query_->Filtered());
  }
  // The lines gathered before the error still reach the file.
  Core(noChecks);
  EXPECT_THROW(core_->Verification(true, "0606024"), DataError);
  using expect::Line, expect::Cp1251;
  // The report holds the header and both caption lines and nothing after them. The lines already
  // gathered were written before the error left Verification.
  EXPECT_EQ(ReadReport(report()), expect::Head("/data/Форма 1.xls") + Line(Cp1251("Форма № 1-ЗУ")) +
                                      Line(Cp1251("Сведения о земле")));
}

// Write system calls of this process so far (the kernel's I/O accounting),
// or -1 where /proc does not tell.
long WriteCalls() {
  // /proc/self/io is read as key/value pairs, and the syscw value is returned. If the file is
  // missing or the stream fails before that key, the loop ends and -1 is returned.
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value)
    if (key == "syscw:") return value;
  return -1;
}

TEST_F(ReportTest, AnEntryReachesTheFileInOneWrite) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime writes to a pipe of its own while checking
  // memory, and the kernel's count of the process's writes includes those.
  GTEST_SKIP() << "runs in the build without sanitizers";
#elif defined(_WIN32)
  // The count is the Linux kernel's: under wine it would count the system
  // layer's own writes, and Windows has no such count.
  GTEST_SKIP() << "counts the writes Linux sees";
#endif
  std::vector<fake::Value> many;
  // 500 failed names make a long entry, so a single write must carry far more than a few lines.
  for (int i = 0; i < 500; ++i) many.push_back("Проверка " + std::to_string(i));
  // The cases are a long recognised entry, a short recognised entry and an unknown entry.
  const std::pair<Result, const char*> cases[] = {
      {FailedChecks(many), "0606024"}, {FailedChecks({}), "0606024"}, {FailedChecks({}), ""}};
  for (const auto& [failed, code] : cases) {
    // Each case is written both as a truncating first entry and as an appended one.
    for (const bool first : {true, false}) {
      SCOPED_TRACE(std::string("code '") + code + "', " + std::to_string(failed.rows.size()) + " failed");
      VerificationCore& core = Core(Book(kCaptionRows, failed));
      const long before = WriteCalls();
      if (before < 0) GTEST_SKIP() << "no I/O accounting in /proc/self/io";
      core.Verification(first, code);
      // Exactly one write system call happens between the two readings, whatever the entry's
      // length or kind.
      EXPECT_EQ(WriteCalls() - before, 1);
    }
  }
  // The last write was an unknown entry appended to the report, so its asterisk line must be in
  // the file.
  EXPECT_NE(ReadReport(report()).find(expect::kStars), std::string::npos);
}

}  // namespace
}  // namespace zumt
