// The verification run over a document list, with in-memory workbooks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "verification/expected_report.h"
#include "verification/fake_data.h"
#include "verification/error_box_text.h"
#include "verification/verification_run.h"
#include "environment.h"

namespace zumt {
namespace {

using expect::ReadReport;
using expect::RecognisedEntry;
using expect::UnknownEntry;
using fake::Result;

// Each (path, checked) pair is one list row. at() throws std::out_of_range for an index past the
// end.
class Entries : public DocumentList {
 public:
  Entries(std::initializer_list<std::pair<std::string, bool>> entries) : entries_(entries) {}
  std::size_t Count() const override { return entries_.size(); }
  std::string Path(std::size_t i) const override { return entries_.at(i).first; }
  bool Checked(std::size_t i) const override { return entries_.at(i).second; }

 private:
  std::vector<std::pair<std::string, bool>> entries_;
};

// The form-code query answers a single Val row. The captions are fixed to "Форма" and "Имя", and
// each failed name gets a row whose keys are all "1".
fake::Workbook Form(fake::Value code, std::vector<fake::Value> failed = {}) {
  fake::Workbook book;
  book.results[queries::kFormCode] = Result{{"Val"}, {{code}}};
  book.results[queries::kCaptions] =
      Result{{"CaptionInForm", "ID_Element"}, {{"Форма", "P_FormName"}, {"Имя", "P_Name"}}};
  Result checks{{"ID_Form", "ID_Section", "ID_Rule", "ID_Check", "Name", "Result"}, {}};
  for (auto& name : failed) checks.rows.push_back({"1", "1", "1", "1", name, "1"});
  book.results[queries::kFailedChecks] = checks;
  return book;
}

// The expected body is the two caption lines followed by the failed names. When there are none,
// the no-errors sentence takes their place.
std::vector<std::string> Body(std::vector<std::string> failed) {
  std::vector<std::string> body = {"Форма", "Имя"};
  if (failed.empty()) failed.push_back("Ошибки в документе не найдены.");
  body.insert(body.end(), failed.begin(), failed.end());
  return body;
}

// Counts the workbooks opened through it, on whichever thread.
class CountingConnection : public fake::FakeConnection {
 public:
  CountingConnection(const fake::Library& library, std::atomic<int>& opens)
      : FakeConnection(library), opens_(opens) {}
  // The count goes up before delegating, so an open that fails still counts. The counter is atomic
  // because reader cores open workbooks on other threads.
  void Open() override {
    ++opens_;
    FakeConnection::Open();
  }

 private:
  std::atomic<int>& opens_;
};

// The core opens workbooks through a counting connection with its own query, and its report path
// is the same file the writer uses.
std::unique_ptr<VerificationCore> CountingCore(const fake::Library& library, std::atomic<int>& opens,
                                               const std::string& report) {
  auto connection = std::make_unique<CountingConnection>(library, opens);
  auto query = std::make_unique<fake::FakeQuery>(*connection);
  return std::make_unique<VerificationCore>(EditionA(), std::move(connection), std::move(query), report);
}

// Every case runs with the documents read one after the other, and read
// ahead by further threads: the report and what an observer hears are the same.
class RunTest : public ::testing::TestWithParam<unsigned> {
 protected:
  RunTest() {
    zumt::test::UseCLocale();
    library_["good.xls"] = Form("0606024", {"ошибка 1", "ошибка 2"});
    library_["clean.xls"] = Form("0000001");
    library_["foreign.xls"] = Form("1234567");
    // A trailing space is kept, so this code is not accepted.
    library_["blank.xls"] = Form("0606024 ");  // not trimmed: not accepted
    library_["nullcode.xls"] = Form(std::nullopt);
    // These two workbooks hold only a form-code result: one without rows, one whose column is
    // named Value rather than Val.
    library_["nocoderow.xls"].results[queries::kFormCode] = Result{{"Val"}, {}};
    library_["noval.xls"].results[queries::kFormCode] = Result{{"Value"}, {{"0606024"}}};
    library_["nochecks.xls"] = Form("0606021");
    // 0606021 is accepted, but without the failed-checks result, writing this entry throws
    // DataError.
    library_["nochecks.xls"].results.erase(queries::kFailedChecks);
    auto connection = std::make_unique<fake::FakeConnection>(library_);
    connection_ = connection.get();
    auto query = std::make_unique<fake::FakeQuery>(*connection);
    query_ = query.get();
    core_ = std::make_unique<VerificationCore>(EditionA(), std::move(connection), std::move(query), report());
    // Messages are recorded rather than shown, and the test compares them.
    services_.ShowMessage = [this](const std::string& text) { messages_.push_back(text); };
    // Each path the run hands to the shell is recorded, and the shell must be asked for a normal
    // window.
    services_.ShellOpen = [this](const std::string& path, shell::ShowState state) {
      opened_.push_back(path);
      EXPECT_EQ(state, shell::ShowState::Normal);
    };
    // With 1 the documents are read one after the other. With 2 or 4, that many readers work ahead
    // of the writer.
    services_.readers = GetParam();
    // Reader cores count their opens in readerOpens_, not in the main connection.
    services_.NewReader = [this] { return CountingCore(library_, readerOpens_, report()); };
  }
  std::string report() const { return dir_ / "Errors.txt"; }
  RunSummary Run(const Entries& list) { return RunVerification(*core_, list, services_); }

  expect::TempDir dir_{"run"};
  fake::Library library_;
  fake::FakeConnection* connection_;
  fake::FakeQuery* query_;
  std::unique_ptr<VerificationCore> core_;
  RunServices services_;
  std::vector<std::string> messages_, opened_;
  std::atomic<int> readerOpens_{0};
};

TEST_P(RunTest, NothingToVerifyShowsTheMessageOnceAndLeavesTheReport) {
  const Entries empty{}, unchecked{{"/d/good.xls", false}, {"/d/clean.xls", false}, {"/d/good.xls", false}};
  for (const Entries* list : {&empty, &unchecked}) {
    { std::ofstream(report()) << "previous run"; }
    messages_.clear();
    const RunSummary summary = Run(*list);
    // The message must appear exactly once, whether the list is empty or only unchecked.
    EXPECT_EQ(messages_, std::vector<std::string>{"Выберите документ для проверки."});
    EXPECT_TRUE(opened_.empty());
    EXPECT_FALSE(summary.wroteReport);
    EXPECT_EQ(expect::ReadBytes(report()), "previous run");
  }
}

TEST_P(RunTest, EveryCheckedDocumentGetsAnEntryInListOrder) {
  { std::ofstream(report()) << "previous run"; }
  // Nine rows are checked: good twice with failures, clean without, and six unknowns. That gives
  // verified 9, withFailedChecks 2 and unknown 6.
  const RunSummary summary = Run({{"/d/missing.xls", false},
                                  {"/d/good.xls", true},
                                  {"/d/clean.xls", false},
                                  {"/d/clean.xls", true},
                                  {"/d/good.xls", true},  // listed twice: two entries
                                  {"/d/cannot-open.xls", true},
                                  {"/d/foreign.xls", true},
                                  {"/d/blank.xls", true},
                                  {"/d/nullcode.xls", true},
                                  {"/d/nocoderow.xls", true},
                                  {"/d/noval.xls", true},
                                  {"/d/clean.xls", false}});
  // The recognised entries come first because every unknown document follows them in the list, so
  // the report keeps list order.
  std::string expected = RecognisedEntry("/d/good.xls", Body({"ошибка 1", "ошибка 2"})) +
                         RecognisedEntry("/d/clean.xls", Body({})) +
                         RecognisedEntry("/d/good.xls", Body({"ошибка 1", "ошибка 2"}));
  for (const char* unknown : {"cannot-open", "foreign", "blank", "nullcode", "nocoderow", "noval"})
    expected += UnknownEntry(std::string("/d/") + unknown + ".xls");
  EXPECT_EQ(ReadReport(report()), expected);
  EXPECT_TRUE(messages_.empty());
  // The shell receives the report exactly once, after the last entry.
  EXPECT_EQ(opened_, std::vector<std::string>{report()});
  EXPECT_TRUE(summary.wroteReport);
  EXPECT_EQ(summary.verified, 9);
  EXPECT_EQ(summary.withFailedChecks, 2);
  EXPECT_EQ(summary.unknown, 6);
  // The main core's connection and query are both closed when the run ends.
  EXPECT_FALSE(connection_->IsOpen());
  EXPECT_FALSE(query_->IsOpen());
}

TEST_P(RunTest, TheOnlyCheckedEntryEmptiesTheReport) {
  { std::ofstream(report()) << "previous run"; }
  // The only checked row is not first in the list, yet its entry still truncates the old content.
  Run({{"/d/good.xls", false}, {"/d/clean.xls", true}, {"/d/good.xls", false}});
  EXPECT_EQ(ReadReport(report()), RecognisedEntry("/d/clean.xls", Body({})));
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_P(RunTest, AnErrorWhileWritingEndsTheRunWithoutOpeningTheReport) {
  // nochecks.xls throws while its entry is written. The run stops there, so good.xls gets no
  // entry.
  EXPECT_THROW(Run({{"/d/clean.xls", true}, {"/d/nochecks.xls", true}, {"/d/good.xls", true}}), DataError);
  const std::string bytes = ReadReport(report());
  const std::string first = RecognisedEntry("/d/clean.xls", Body({}));
  EXPECT_EQ(bytes.substr(0, first.size()), first);  // the first entry stays complete
  EXPECT_EQ(bytes.find("good.xls"), std::string::npos);
  EXPECT_TRUE(opened_.empty());

  // A report that cannot be written ends the run the same way.
  core_ = std::make_unique<VerificationCore>(EditionA(), std::make_unique<fake::FakeConnection>(library_),
                                             nullptr, dir_ / "no/such/dir/Errors.txt");
  try {
    Run({{"/d/cannot-open.xls", true}});
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    // ErrorBoxText appends the full stop, since the message ends in a letter.
    EXPECT_EQ(ErrorBoxText(e.what()), "Invalid filename.");
  }
  EXPECT_TRUE(opened_.empty());
}

TEST_P(RunTest, AnObserverHearsEveryCheckedDocumentUpToTheOneThatEndsTheRun) {
  std::vector<DocumentOutcome> heard;
  services_.DocumentDone = [&heard](const DocumentOutcome& done) { heard.push_back(done); };
  EXPECT_THROW(Run({{"/d/good.xls", true},
                    {"/d/clean.xls", false},
                    {"/d/foreign.xls", true},
                    {"/d/nochecks.xls", true},
                    {"/d/good.xls", true}}),
               DataError);
  // position is the row index in the whole list. The unchecked clean.xls at 1 is never heard, so
  // foreign.xls is at 2, and its unknown code is heard as "0".
  struct Expected {
    std::size_t position;
    std::string path, code;
    bool recognised;
    std::vector<std::string> failed;
    bool error;
  } expected[] = {{0, "/d/good.xls", "0606024", true, {"ошибка 1", "ошибка 2"}, false},
                  {2, "/d/foreign.xls", "0", false, {}, false},
                  {3, "/d/nochecks.xls", "0606021", true, {}, true}};
  ASSERT_EQ(heard.size(), std::size(expected));
  for (std::size_t i = 0; i < heard.size(); ++i) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(heard[i].position, expected[i].position);
    EXPECT_EQ(heard[i].path, expected[i].path);
    EXPECT_EQ(heard[i].formCode, expected[i].code);
    EXPECT_EQ(heard[i].entry.recognised, expected[i].recognised);
    std::vector<std::string> names;
    for (const FailedCheck& check : heard[i].entry.failedChecks) names.push_back(check.name);
    EXPECT_EQ(names, expected[i].failed);
    EXPECT_EQ(heard[i].error.has_value(), expected[i].error);
  }
  // The error that ended the run reaches the observer as a non-empty message.
  EXPECT_NE(heard.back().error.value_or(""), "");
}

// Further threads read at most a few documents ahead of the writer, each
// document once; a run that an error ends leaves the rest of a long list
// unread.
TEST_P(RunTest, ReadersStayCloseBehindTheWriter) {
  // The writer core and every reader share one counter, so it counts each workbook opened anywhere
  // in the run.
  std::atomic<int> opens{0};
  core_ = CountingCore(library_, opens, report());
  services_.NewReader = [&] { return CountingCore(library_, opens, report()); };
  // One reader reads each document as the writer takes it.
  const std::size_t window = GetParam() == 1 ? 0 : 2 * GetParam();
  int opensAtFirst = -1;
  // The observer stalls only on position 0 and records the opens made by then.
  services_.DocumentDone = [&](const DocumentOutcome& done) {
    if (done.position != 0) return;
    // The writer lingers on its first entry: the threads may only fill the window.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    opensAtFirst = opens;
  };
  const RunSummary summary =
      RunVerification(*core_, CheckedPaths(std::vector<std::string>(40, "/d/good.xls")), services_);
  EXPECT_EQ(summary.verified, 40);
  // 40 opens for 40 documents means each document is read exactly once, however many threads take
  // part.
  EXPECT_EQ(opens, 40);
  EXPECT_GE(opensAtFirst, 1);
  // When the first entry is done, between 1 and 1+window workbooks are open: at most 9 with 4
  // readers.
  EXPECT_LE(opensAtFirst, static_cast<int>(1 + window));

  opens = 0;
  std::vector<std::string> ended(40, "/d/good.xls");
  ended[2] = "/d/nochecks.xls";
  EXPECT_THROW(RunVerification(*core_, CheckedPaths(ended), services_), DataError);
  // The error at index 2 stops reading ahead: with 2 readers at most 3+4 = 7 opens happen, not 40.
  EXPECT_LE(opens, static_cast<int>(3 + window));
  // Only what the serial run writes: two entries, then the one the error cut short.
  const std::string good = RecognisedEntry("/d/good.xls", Body({"ошибка 1", "ошибка 2"}));
  const std::string bytes = ReadReport(report());
  EXPECT_EQ(bytes.substr(0, 2 * good.size()), good + good);
  // No third good.xls entry follows the two complete ones, even if readers had already read that
  // document.
  EXPECT_EQ(bytes.find("good.xls", 2 * good.size()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Readers, RunTest, ::testing::Values(1u, 2u, 4u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                           // The test names follow the parameter: OneAfterTheOther for 1,
                           // ReadAheadByN for the others.
                           return info.param == 1 ? std::string("OneAfterTheOther")
                                                  : "ReadAheadBy" + std::to_string(info.param);
                         });

TEST(ErrorBoxText, AddsAFullStopAfterALetterOrDigitOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"File not found", "File not found."},
      {"I/O error 28", "I/O error 28."},
      {"Done.", "Done."},
      {"Stop!", "Stop!"},
      {"(T_Check)", "(T_Check)"},
      {"a-", "a-"},
      {"Ошибка", "Ошибка."},
      {"", ""},
      {"path/", "path/."},  // "/" sorts after "."
  };
  // The message is passed as extra output, so a failure shows which case broke.
  for (const auto& [message, shown] : cases) EXPECT_EQ(ErrorBoxText(message), shown) << message;
}

}  // namespace
}  // namespace zumt
