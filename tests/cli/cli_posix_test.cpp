// zumt-verify end to end: exit status, summary, messages, the report, folders, JSON and progress.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "spreadsheet/zip_builder.h"
#include "verification/error_box_text.h"
#include "verification/expected_report.h"
#include "verification/fixture_entries.h"
#include "verification/verification_run.h"

extern char** environ;

namespace zumt {
namespace {

namespace fs = std::filesystem;
using expect::ReadReport;
using expect::RecognisedEntry;
using expect::UnknownEntry;

struct Outcome {
  int status = -1;
  std::string out, err;
};

const std::string kBuiltVerifier = std::string(ZUMT_BINARY_DIR) + "/zumt-verify";

struct How {
  int errFd = -1;                     // standard error to this descriptor (a terminal) instead of a file
  bool unprivileged = false;          // as user nobody when run by root (for whom no folder is unreadable)
  std::vector<std::string> env = {};  // added to the environment
};

// Runs the zumt-verify at `exe` in `cwd` under the C locale.
Outcome RunVerifier(const std::string& exe, const std::vector<std::string>& args, const fs::path& cwd,
                    const How& how = {}) {
  std::vector<std::string> all;
  if (how.unprivileged && ::geteuid() == 0)
    all = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  all.push_back(exe);
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
  env.insert(env.end(), how.env.begin(), how.env.end());
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).starts_with("ASAN_OPTIONS=") ||
        std::string_view(*e).starts_with("UBSAN_OPTIONS="))
      env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string out = (cwd / ".stdout").string(), err = (cwd / ".stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (how.errFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, how.errFd, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Outcome result;
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = expect::ReadBytes(out);
  result.err = expect::ReadBytes(err);
  fs::remove(out);
  fs::remove(err);
  return result;
}

std::string Fixture(const std::string& name) { return std::string(ZUMT_FIXTURES_DIR) + "/" + name; }

// Puts the built zumt-verify into `dir`, linked where the file system allows.
std::string PlaceVerifier(const fs::path& dir) {
  fs::create_directories(dir);
  const fs::path exe = dir / "zumt-verify";
  std::error_code linked;
  fs::create_hard_link(kBuiltVerifier, exe, linked);
  if (linked) fs::copy_file(kBuiltVerifier, exe);
  return exe.string();
}

// Every test runs its own zumt-verify from a portable folder of its own,
// "bin", so the default report lies there.
class CliTest : public ::testing::Test {
 protected:
  Outcome Verify(const std::vector<std::string>& args, const fs::path& cwd, const How& how = {}) {
    return RunVerifier(exe_, args, cwd, how);
  }

  expect::TempDir dir_{"cli"};
  std::string exe_ = PlaceVerifier(dir_.path() / "bin");
};

TEST_F(CliTest, UsageAndItsErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string outStart, errStart;
  } cases[] = {
      {{}, 2, "", "Выберите документ для проверки.\n"},
      {{"--edition", "B"}, 2, "", "Выберите документ для проверки.\n"},
      {{"--help"}, 0, "Использование: zumt-verify", ""},
      {{"--edition", "C", "x.xls"}, 2, "", "zumt-verify: неизвестная редакция"},
      {{"--edition"}, 2, "", "zumt-verify: после --edition"},
      {{"--report"}, 2, "", "zumt-verify: после --report"},
      {{"--json"}, 2, "", "zumt-verify: после --json"},
      {{"--json=", "x.xls"}, 2, "", "zumt-verify: пустой путь файла JSON"},
      {{"--json", "no/such/dir/out.json", "x.xls"}, 2, "", "zumt-verify: не удалось открыть файл JSON"},
      {{"--bogus", "x.xls"}, 2, "", "zumt-verify: неизвестный параметр"},
      {{"--jobs"}, 2, "", "zumt-verify: после --jobs"},
      {{"--jobs", "0", "x.xls"}, 2, "", "zumt-verify: после --jobs нужно число от 1 до 64"},
      {{"--jobs=65", "x.xls"}, 2, "", "zumt-verify: после --jobs нужно число от 1 до 64"},
      {{"--jobs", "2x", "x.xls"}, 2, "", "zumt-verify: после --jobs нужно число от 1 до 64"},
  };
  for (const Case& c : cases) {
    const Outcome o = Verify(c.args, dir_.path());
    SCOPED_TRACE(o.err);
    EXPECT_EQ(o.status, c.status);
    EXPECT_TRUE(o.out.starts_with(c.outStart)) << o.out;
    EXPECT_TRUE(o.err.starts_with(c.errStart)) << o.err;
    if (c.status == 0) {
      EXPECT_EQ(o.err, "");
    }
    if (c.outStart.empty()) {
      EXPECT_EQ(o.out, "");
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "bin/Errors.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "Errors.txt"));
}

TEST_F(CliTest, UnreadableDocumentsAreUnknownInTheDefaultReport) {
  { std::ofstream(dir_ / "bin/Errors.txt") << "previous run"; }
  fs::create_directory(dir_ / "sub");
  const std::string notWorkbook = Fixture("not_workbook.xls");
  const Outcome o = Verify({"sub/missing.xls", notWorkbook, "--", "-dash.xls"}, dir_.path());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "Проверено документов: 3, с ошибками: 0, неизвестных: 3. Отчёт: " +
                       (dir_ / "bin/Errors.txt") + "\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(ReadReport(dir_ / "bin/Errors.txt"),
            UnknownEntry("sub/missing.xls") + UnknownEntry(notWorkbook) + UnknownEntry("./-dash.xls"));
}

TEST_F(CliTest, ABareFileNameIsReadFromTheCurrentFolder) {
  fs::copy_file(expect::FixturePath("form_clean.xls"), dir_ / "form_clean.xls");
  const Outcome o = Verify({"form_clean.xls"}, dir_.path());
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadReport(dir_ / "bin/Errors.txt"),
            RecognisedEntry("./form_clean.xls", expect::CleanFormBody()));
}

TEST_F(CliTest, OutsideAPortableFolderTheReportGoesToTheStateFolder) {
  // A folder without the owner's write permission stands for /usr/bin
  // (the owner's bits decide even for root, who runs CI).
  const std::string exe = PlaceVerifier(dir_.path() / "system");
  fs::permissions(dir_ / "system", fs::perms::owner_read | fs::perms::owner_exec);
  const How env = {.env = {"XDG_STATE_HOME=" + (dir_ / "state"), "HOME=/nonexistent"}};

  const Outcome help = RunVerifier(exe, {"--help"}, dir_.path(), env);
  EXPECT_TRUE(help.out.ends_with("Отчёт по умолчанию: " + (dir_ / "state/zumt-a/Errors.txt") +
                                 " (редакция A), " + (dir_ / "state/zumt-b/Errors.txt") + " (редакция B)\n"))
      << help.out;
  EXPECT_FALSE(fs::exists(dir_ / "state"));  // the help creates nothing

  const Outcome o = RunVerifier(exe, {"--edition", "B", Fixture("form_clean.xls")}, dir_.path(), env);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadReport(dir_ / "state/zumt-b/Errors.txt"),
            RecognisedEntry(Fixture("form_clean.xls"), expect::CleanFormBody()));
  EXPECT_EQ(fs::status(dir_ / "state").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(dir_ / "state/zumt-b").permissions(), fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(dir_ / "system/Errors.txt"));
  fs::permissions(dir_ / "system", fs::perms::owner_all);
}

TEST_F(CliTest, HelpNamesTheReportBesideAPortableProgram) {
  const Outcome o = Verify({"--help"}, dir_.path());
  EXPECT_TRUE(o.out.ends_with("Отчёт по умолчанию: " + (dir_ / "bin/Errors.txt") + "\n")) << o.out;
}

TEST_F(CliTest, AReportThatCannotBeWrittenEndsTheRun) {
  const std::pair<std::string, std::string> cases[] = {
      {dir_ / "no/such/Errors.txt", "Invalid filename.\n"},
      {"/dev/full", "I/O error 28.\n"},  // a full disk is an error, not a short report
  };
  for (const auto& [report, message] : cases) {
    const Outcome o = Verify({"--report", report, "/x.xls"}, dir_.path());
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, message);
  }
}

TEST_F(CliTest, EveryFixtureKindGivesItsEntry) {
  using namespace expect;
  struct Doc {
    const char* name;
    std::vector<std::string> body;  // empty: the unknown-document entry
    bool failed;
  };
  const Doc docs[] = {
      {"form_failed.xls", StandardFormBody(), true},
      {"form_template.xlt", StandardFormBody(), true},
      {"form_gnumeric.xls", StandardFormBody(), true},
      {"form_biff5_1251.xls", StandardFormBody(), true},
      {"form_encrypted.xls", StandardFormBody(), true},
      {"form_clean.xls", CleanFormBody(), false},
      {"form_captions.xls", CaptionsFormBody(), true},
      {"big_sst.xls", BigFormBody(), true},
      {"form_b_only.xls", {}, false},
      {"form_unknown_code.xls", {}, false},
      {"form_numeric_code.xls", {}, false},
      {"form_no_data_adr.xls", {}, false},
      {"not_workbook.xls", {}, false},
      {"zip_workbook.xls", {}, false},
      {"types.xls", {}, false},
      {"no_such_form.xls", {}, false},
  };
  // Read one after the other, or by several threads ahead of the writer.
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    std::vector<std::string> args = {"--edition", "A", "--jobs", jobs, "--report", dir_ / "Отчёт.txt"};
    std::string expected;
    int failed = 0, unknown = 0;
    for (const Doc& d : docs) {
      args.push_back(FixturePath(d.name));
      expected += d.body.empty() ? UnknownEntry(args.back()) : RecognisedEntry(args.back(), d.body);
      failed += d.failed;
      unknown += d.body.empty();
    }
    const Outcome o = Verify(args, dir_.path());
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "Проверено документов: 16, с ошибками: " + std::to_string(failed) + ", неизвестных: " +
                         std::to_string(unknown) + ". Отчёт: " + (dir_ / "Отчёт.txt") + "\n");
    EXPECT_EQ(ReadReport(dir_ / "Отчёт.txt"), expected);
  }
}

TEST_F(CliTest, ExitStatusFollowsTheOutcome) {
  struct Case {
    std::vector<std::string> docs;
    int status;
  } cases[] = {
      {{"form_clean.xls"}, 0},
      {{"form_clean.xls", "form_clean.xls"}, 0},
      {{"form_clean.xls", "form_failed.xls"}, 1},
      {{"form_clean.xls", "form_unknown_code.xls"}, 1},
      {{"form_clean.xls", "form_no_t_check.xls"}, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    for (const std::string& d : c.docs) args.push_back(expect::FixturePath(d));
    const Outcome o = Verify(args, dir_.path());
    SCOPED_TRACE(c.docs.back() + ": " + o.err);
    EXPECT_EQ(o.status, c.status);
    if (c.status == 2) {
      EXPECT_EQ(o.out, "");
      EXPECT_TRUE(o.err.ends_with("\n") && o.err.size() > 1);
      EXPECT_EQ(o.err, ErrorBoxText(o.err.substr(0, o.err.size() - 1)) + "\n");
    } else {
      EXPECT_EQ(o.err, "");
      EXPECT_TRUE(o.out.starts_with("Проверено документов: " + std::to_string(c.docs.size()))) << o.out;
    }
  }
}

TEST_F(CliTest, HelpListsEveryOptionAndExitStatus) {
  const Outcome o = Verify({"--help"}, dir_.path());
  EXPECT_EQ(o.status, 0);
  for (const char* item : {"--edition", "--report", "--json", "--jobs", "--verbose", "--stored-outcomes",
                           "--help", "ПАПКА", "0 - ", "1 - ", "2 - "})
    EXPECT_NE(o.out.find(item), std::string::npos) << item;
}

using Json = nlohmann::json;

Json ParseJson(const std::string& text) {
  try {
    return Json::parse(text);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << "\n" << text;
    return Json::object();
  }
}

std::vector<std::string> JsonPaths(const Json& document) {
  std::vector<std::string> paths;
  for (const Json& d : document.value("documents", Json::array())) paths.push_back(d["path"]);
  return paths;
}

TEST_F(CliTest, FoldersAreWalkedForWorkbooksInByteOrder) {
  const fs::path tree = dir_.path() / "tree";
  const std::string form = expect::FixturePath("form_clean.xls");
  // name -> what it is: a workbook copy, a folder, a link
  for (const char* folder : {"sub", "sub/deep", "dir.xls", "locked", "z"})
    fs::create_directories(tree / folder);
  for (const char* copy : {"b.xls", "A.XLS", "sub/c.Xlsx", "sub/deep/d.ods", "sub/e.OTS", "f.xltm", "g.txt",
                           "h.xls.bak", "dir.xls/i.xlt", "locked/j.xls", "k.xlsm", "l.xltx", "m.ots"})
    fs::copy_file(form, tree / copy);
  fs::create_directory_symlink("..", tree / "sub/loop");       // a loop, not followed
  fs::create_directory_symlink("../sub", tree / "z/sub.xls");  // a link to a folder: not a workbook
  fs::create_symlink("../b.xls", tree / "z/link.xls");         // a link to a file: taken
  fs::copy_file(form, dir_ / "notes.txt");                     // named on the command line: taken
  fs::permissions(tree / "locked", fs::perms::none);
  fs::permissions(dir_.path(), fs::perms::all);  // the unprivileged run writes its report here

  const Outcome o = Verify({"--report", "./Errors.txt", "--json", "-", "tree/", "notes.txt", "tree/sub"},
                           dir_.path(), {.unprivileged = true});
  EXPECT_EQ(o.status, 1);  // every form is clean, but a folder could not be read
  EXPECT_EQ(o.err,
            "zumt-verify: не удалось прочитать папку tree/locked: Permission denied\n"
            "Проверено документов: 15, с ошибками: 0, неизвестных: 0. Отчёт: ./Errors.txt\n");
  const std::vector<std::string> expected = {
      "tree/A.XLS",      "tree/b.xls",  "tree/dir.xls/i.xlt", "tree/f.xltm",         "tree/k.xlsm",
      "tree/l.xltx",     "tree/m.ots",  "tree/sub/c.Xlsx",    "tree/sub/deep/d.ods", "tree/sub/e.OTS",
      "tree/z/link.xls", "./notes.txt", "tree/sub/c.Xlsx",    "tree/sub/deep/d.ods", "tree/sub/e.OTS"};
  const Json json = ParseJson(o.out);
  EXPECT_EQ(JsonPaths(json), expected);
  fs::permissions(tree / "locked", fs::perms::owner_all);
}

TEST_F(CliTest, JsonMatchesTheReportEntryByEntry) {
  // The fixtures folder in byte order: the run ends at the first form_no_t_check workbook.
  const std::string fixtures = ZUMT_FIXTURES_DIR;
  const std::string report = dir_ / "Errors.txt";
  const Outcome o = Verify({"--report", report, "--json", "-", fixtures}, dir_.path());
  EXPECT_EQ(o.status, 2);
  const Json json = ParseJson(o.out);
  ASSERT_TRUE(json.contains("documents")) << o.out;
  EXPECT_EQ(json["edition"], "A");
  EXPECT_EQ(json["report"], report);

  // The report split into entries, turned back into UTF-8 lines.
  std::vector<std::vector<std::string>> entries;
  const std::string bytes = expect::ReadBytes(report);
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find("\r\n\r\n\r\n\r\n", at);
    end = end == std::string::npos ? bytes.size() : end + 2;
    std::vector<std::string> lines;
    for (std::size_t line = at; line < end;) {
      const std::size_t eol = bytes.find("\r\n", line);
      lines.push_back(expect::Utf8(bytes.substr(line, eol - line)));
      line = eol + 2;
    }
    entries.push_back(lines);
    at = end == bytes.size() ? end : end + 6;
  }

  const Json& documents = json["documents"];
  ASSERT_EQ(documents.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Json& d = documents[i];
    const std::vector<std::string>& lines = entries[i];
    SCOPED_TRACE(d.dump());
    EXPECT_EQ(lines[0], "Файл: " + d["path"].get<std::string>());
    EXPECT_EQ(d["recognised"], lines[2] != std::string(66, '*'));
    EXPECT_EQ(d["recognised"], d["formCode"].get<std::string>() > "0");
    // An unknown document says why, with a code and a sentence; a recognised one has no reason.
    EXPECT_EQ(d["reason"].is_null(), d["recognised"].get<bool>());
    if (!d["reason"].is_null()) {
      EXPECT_NE(d["reason"]["code"].get<std::string>(), "");
      EXPECT_NE(d["reason"]["text"].get<std::string>(), "");
    }
    // The fixtures are saved with their results recalculated: nothing to recompute differs.
    EXPECT_EQ(d["outcomes"], "stored");
    EXPECT_EQ(d["uncomputedChecks"], Json::array());
    EXPECT_EQ(d["staleChecks"], Json::array());
    if (!d["error"].is_null()) continue;  // the entry the error interrupted: checked below
    std::vector<std::string> names;
    for (const Json& check : d["failedChecks"]) names.push_back(check["name"]);
    if (d["recognised"]) {
      std::vector<std::string> listed(lines.begin() + 4, lines.end() - 1);
      if (names.empty()) names = {"Ошибки в документе не найдены."};
      EXPECT_EQ(names, listed);
    } else {
      EXPECT_TRUE(names.empty());
    }
  }

  // The run ended at the workbook without T_Check: its document is the last
  // and carries the message shown on standard error.
  const Json& last = documents.back();
  EXPECT_TRUE(last["path"].get<std::string>().starts_with(fixtures + "/form_no_t_check.")) << last["path"];
  EXPECT_EQ(last["formCode"], "0606024");
  EXPECT_EQ(o.err, last["error"].get<std::string>() + "\n");
  for (std::size_t i = 0; i + 1 < documents.size(); ++i) EXPECT_TRUE(documents[i]["error"].is_null());

  // Keys as the cells hold them, in report order; a banner; a wording with a line break.
  auto find = [&](const std::string& name) {
    for (const Json& d : documents)
      if (d["path"] == fixtures + "/" + name) return d;
    ADD_FAILURE() << name << " not listed";
    return Json::object();
  };
  const Json failed = find("form_failed.xls")["failedChecks"];
  ASSERT_EQ(failed.size(), 4u);
  EXPECT_EQ(failed[0], Json::parse(R"({"form": 1, "section": 1, "rule": 1, "check": 1,
                                       "name": "Строка 01 должна быть равна сумме строк 02–05"})"));
  const std::vector<std::array<int, 4>> keys = {{1, 1, 1, 1}, {1, 1, 2, 2}, {1, 1, 10, 1}, {1, 2, 2, 1}};
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(failed[i]["rule"], keys[i][2]);
  const Json banner = find("form_b_only.xls");
  EXPECT_EQ(banner["formCode"], "0");
  EXPECT_EQ(banner["reason"], Json::parse(R"({"code": "code-not-accepted",
      "text": "код формы 0609541 не входит в список редакции A; его принимает редакция B"})"));
  EXPECT_EQ(find("form_captions.xls")["failedChecks"][0]["name"],
            "Первая строка формулировки\nвторая строка формулировки");
  int unknown = 0;
  for (const Json& d : documents) unknown += !d["recognised"].get<bool>();
  EXPECT_GE(unknown, 2);  // form_b_only, form_no_data_adr
  const Json& summary = json["summary"];
  EXPECT_EQ(summary["documents"], documents.size());
  EXPECT_EQ(summary["unknown"], unknown);
  EXPECT_TRUE(summary["seconds"].is_number());
}

TEST_F(CliTest, JsonFileBesideTheSummary) {
  const std::string clean = expect::FixturePath("form_clean.xls");
  const Outcome o = Verify({"--json", "out.json", clean, "/no/such.xls"}, dir_.path());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "Проверено документов: 2, с ошибками: 0, неизвестных: 1. Отчёт: " +
                       (dir_ / "bin/Errors.txt") + "\n");
  const std::string text = expect::ReadBytes(dir_ / "out.json");
  const Json json = ParseJson(text);
  EXPECT_EQ(JsonPaths(json), (std::vector<std::string>{clean, "/no/such.xls"}));
  EXPECT_EQ(json["documents"][1]["formCode"], "");
  EXPECT_EQ(json["documents"][1]["recognised"], false);
  EXPECT_EQ(json["documents"][1]["reason"]["code"], "missing");
  EXPECT_EQ(json["summary"]["documents"], 2);
  EXPECT_EQ(json["summary"]["withFailedChecks"], 0);
  EXPECT_EQ(json["summary"]["unknown"], 1);
  // Keys in the documented order.
  std::vector<std::string> order;
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(text);
  for (const auto& item : ordered.items()) order.push_back(item.key());
  EXPECT_EQ(order, (std::vector<std::string>{"edition", "report", "documents", "summary"}));
  order.clear();
  for (const auto& item : ordered["documents"][1].items()) order.push_back(item.key());
  EXPECT_EQ(order, (std::vector<std::string>{"path", "formCode", "recognised", "reason", "outcomes",
                                             "failedChecks", "uncomputedChecks", "staleChecks", "error"}));
  order.clear();
  for (const auto& item : ordered["summary"].items()) order.push_back(item.key());
  EXPECT_EQ(order, (std::vector<std::string>{"documents", "withFailedChecks", "withUncomputedChecks",
                                             "unknown", "recomputed", "seconds"}));
}

// A pseudo-terminal for standard error, read until the program closes it.
class Terminal {
 public:
  Terminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~Terminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  int Slave() const { return slave_; }
  // Everything written to the terminal, once the program has ended.
  std::string Drain() {
    ::close(slave_);
    slave_ = -1;
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

 private:
  int master_ = -1, slave_ = -1;
};

TEST_F(CliTest, ProgressAndVerdictsOnlyOnATerminal) {
  std::vector<std::string> docs;
  for (const char* name : {"form_clean.xls", "form_failed.xls", "form_unknown_code.xls"})
    docs.push_back(expect::FixturePath(name));
  const std::string summary =
      "Проверено документов: 3, с ошибками: 1, неизвестных: 1. Отчёт: " + (dir_ / "bin/Errors.txt") + "\n";
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "--verbose" : "no --verbose");
    std::vector<std::string> args = docs;
    if (verbose) args.insert(args.begin(), "--verbose");

    const Outcome plain = Verify(args, dir_.path());  // standard error is a file
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.out, summary);
    EXPECT_EQ(plain.err, "");

    Terminal terminal;
    ASSERT_GE(terminal.Slave(), 0) << "no pseudo-terminal";
    const Outcome shown = Verify(args, dir_.path(), {.errFd = terminal.Slave()});
    const std::string screen = terminal.Drain();
    EXPECT_EQ(shown.status, 1);
    EXPECT_EQ(shown.out, summary);
    // The status line is drawn for the first document and the last, rewritten
    // in place, and erased at the end.
    EXPECT_NE(screen.find("\r\x1b[KПроверено 1 из 3: " + docs[0]), std::string::npos) << screen;
    EXPECT_NE(screen.find("\r\x1b[KПроверено 3 из 3: " + docs[2]), std::string::npos) << screen;
    EXPECT_TRUE(screen.ends_with("\r\x1b[K")) << screen;
    EXPECT_EQ(screen.find('\n') != std::string::npos, verbose) << screen;
    if (verbose) {
      for (const std::string& verdict :
           {docs[0] + ": ошибок нет", docs[1] + ": ошибок: 4",
            docs[2] + ": неизвестный документ — код формы 0999999 не входит в список редакции A"})
        EXPECT_NE(screen.find("\r\x1b[K" + verdict + "\r\n"), std::string::npos) << verdict << "\n" << screen;
    }
  }
}

// A form as an Office Open XML workbook: one sheet with Data_Adr (code
// 0606024) and T_Check, whose Result cells hold the given <c> contents
// (attributes, then what follows them) as a program that stores values
// writes them; the checks are numbered by rule from 1.
std::string FormXlsx(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& checks) {
  const auto text = [](const std::string& ref, const std::string& t) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
  };
  const auto number = [](const std::string& ref, int v) {
    return "<c r=\"" + ref + "\"><v>" + std::to_string(v) + "</v></c>";
  };
  std::string rows = "<row r=\"1\">" + text("A1", "ID_Element") + text("B1", "Name") + text("C1", "Val") +
                     "</row><row r=\"2\">" + text("A2", "P_OKUD") + text("B2", "Код") +
                     text("C2", "0606024") + "</row><row r=\"3\">" + text("A3", "P_FormName") +
                     text("B3", "Форма") + "</row><row r=\"4\">" + text("A4", "P_Name") + text("B4", "Имя") +
                     "</row><row r=\"10\">";
  const char* header[] = {"ID_Form", "ID_Section", "ID_Rule", "ID_Check", "Name", "Result"};
  for (int c = 0; c < 6; ++c) rows += text(std::string(1, static_cast<char>('A' + c)) + "10", header[c]);
  rows += "</row>";
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const std::string r = std::to_string(11 + i);
    rows += "<row r=\"" + r + "\">" + number("A" + r, 1) + number("B" + r, 1) +
            number("C" + r, static_cast<int>(i + 1)) + number("D" + r, 1) + text("E" + r, checks[i].first) +
            "<c r=\"F" + r + "\"" + checks[i].second + "</c></row>";
  }
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::vector<std::uint8_t> zip = spreadsheet::testutil::MakeZip({
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override "
       "PartName=\"/xl/workbook.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></"
       "Types>"},
      {"xl/workbook.xml",
       "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
           "\"><sheets><sheet name=\"F\" sheetId=\"1\" r:id=\"rId1\"/></sheets><definedNames>"
           "<definedName name=\"Data_Adr\">F!$A$1:$C$4</definedName><definedName "
           "name=\"T_Check\">F!$A$10:$F$" +
           std::to_string(10 + checks.size()) + "</definedName></definedNames></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId1\" Type=\"" +
           rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml",
       "<worksheet xmlns=\"" + main + "\"><sheetData>" + rows + "</sheetData></worksheet>"},
  });
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
  return path.string();
}

// Outcomes that are no numbers: TRUE and texts fail, an error value is
// listed as not computed, and the exit status counts it; --stored-outcomes
// judges as before, only numbers above 0 failing.
TEST_F(CliTest, OutcomesThatAreNoNumbers) {
  const std::string mixed =
      FormXlsx(dir_.path() / "mixed.xlsx", {{"Первая", "><v>2</v>"},
                                            {"Вторая", " t=\"b\"><v>1</v>"},
                                            {"Третья", " t=\"inlineStr\"><is><t>1</t></is>"},
                                            {"Четвёртая", " t=\"inlineStr\"><is><t>-0,5</t></is>"},
                                            {"Пятая", " t=\"e\"><v>#DIV/0!</v>"},
                                            {"Шестая", " t=\"b\"><v>0</v>"}});
  const std::string error = FormXlsx(dir_.path() / "error.xlsx", {{"Единственная", " t=\"e\"><v>#N/A</v>"}});
  const std::string report = dir_ / "Errors.txt";
  const std::string summary =
      "Проверено документов: 2, с ошибками: 1, с невычисленными проверками: 2, "
      "неизвестных: 0. Отчёт: " +
      report + "\n";
  std::string json;
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(jobs);
    const Outcome o = Verify({"--jobs", jobs, "--report", report, "--json", "-", mixed, error}, dir_.path());
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, summary);
    EXPECT_EQ(ReadReport(report),
              RecognisedEntry(mixed, {"Форма", "Имя", "Первая", "Вторая", "Третья",
                                      "Пятая — результат не вычислен (#DIV/0!)"}) +
                  RecognisedEntry(error, {"Форма", "Имя", "Единственная — результат не вычислен (#N/A)"}));
    Json parsed = ParseJson(o.out);
    parsed["summary"].erase("seconds");
    if (json.empty()) json = parsed.dump();
    EXPECT_EQ(parsed.dump(), json);  // the same for every --jobs
    EXPECT_EQ(parsed["documents"][0]["uncomputedChecks"],
              Json::parse(R"([{"form": 1, "section": 1, "rule": 5, "check": 1, "name": "Пятая",
                              "reason": "#DIV/0!"}])"));
    EXPECT_EQ(parsed["documents"][0]["failedChecks"].size(), 3u);
    EXPECT_EQ(parsed["documents"][1]["failedChecks"], Json::array());
    EXPECT_EQ(parsed["summary"]["withUncomputedChecks"], 2);
  }

  const Outcome stored = Verify({"--stored-outcomes", "--report", report, mixed, error}, dir_.path());
  EXPECT_EQ(stored.status, 1);
  EXPECT_EQ(stored.out, "Проверено документов: 2, с ошибками: 1, неизвестных: 0. Отчёт: " + report + "\n");
  EXPECT_EQ(ReadReport(report),
            RecognisedEntry(mixed, {"Форма", "Имя", "Первая"}) +
                RecognisedEntry(error, {"Форма", "Имя", "Ошибки в документе не найдены."}));
  // A form whose only listed check is not computed is not clean.
  EXPECT_EQ(Verify({"--report", report, error}, dir_.path()).status, 1);
  EXPECT_EQ(Verify({"--stored-outcomes", "--report", report, error}, dir_.path()).status, 0);
}

}  // namespace
}  // namespace zumt
