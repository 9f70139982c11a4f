// The report's default place: portable and system folders, the XDG state
// home and its fall-backs, and the private folders made on the way to it.
#include "platform/filesystem/report_place.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "verification/expected_report.h"

namespace zumt::filesystem {
namespace {

namespace fs = std::filesystem;

TEST(ReportPlace, PortableFolderOrTheUsersStateFolder) {
  expect::TempDir tmp("place");
  const uid_t me = ::getuid();
  fs::create_directory(tmp / "own");
  fs::create_directory(tmp / "readonly");
  fs::permissions(tmp / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
  fs::create_directory(tmp / "shared");  // the unsafe "writable for everyone" folder
  fs::permissions(tmp / "shared", fs::perms::all | fs::perms::sticky_bit);

  struct Case {
    const char* what;
    std::string exe;
    uid_t user;
    std::string report;
  } cases[] = {
      {"portable folder of the user", tmp / "own/zumt-a", me, tmp / "own/Errors.txt"},
      {"system folder", "/usr/bin/zumt-a", me, "/state/zumt-a/Errors.txt"},
      {"system folder, run by root", "/usr/bin/zumt-a", 0, "/state/zumt-a/Errors.txt"},
      {"installed under /opt", "/opt/zumt/bin/zumt-a", me, "/state/zumt-a/Errors.txt"},
      {"the user's folder made read-only", tmp / "readonly/zumt-a", me, "/state/zumt-a/Errors.txt"},
      {"another user's folder", tmp / "own/zumt-a", me + 1, "/state/zumt-a/Errors.txt"},
      {"folder every user may write", tmp / "shared/zumt-a", me + 1, "/state/zumt-a/Errors.txt"},
      {"folder that is gone", tmp / "gone/zumt-a", me, "/state/zumt-a/Errors.txt"},
      {"executable unknown", "", me, "/state/zumt-a/Errors.txt"},
  };
  for (const Case& c : cases) {
    ReportPlaceInputs inputs{c.exe, c.user, "/state", "/home/u", "/home/account", false, std::nullopt};
    EXPECT_EQ(ReportPathFor(inputs, "zumt-a"), c.report) << c.what;
  }
}

TEST(ReportPlace, StateHomeAndItsFallBacks) {
  using Opt = std::optional<std::string>;
  struct Case {
    const char* what;
    Opt xdgStateHome, home;
    std::string accountHome;
    std::string report;
  } cases[] = {
      {"XDG_STATE_HOME", "/x/state", "/home/u", "/home/account", "/x/state/zumt-b/Errors.txt"},
      {"XDG_STATE_HOME with a trailing slash", "/x/state/", "/home/u", "", "/x/state/zumt-b/Errors.txt"},
      {"no XDG_STATE_HOME", std::nullopt, "/home/u", "/home/account",
       "/home/u/.local/state/zumt-b/Errors.txt"},
      {"empty XDG_STATE_HOME", "", "/home/u", "", "/home/u/.local/state/zumt-b/Errors.txt"},
      {"relative XDG_STATE_HOME is ignored", "state", "/home/u", "",
       "/home/u/.local/state/zumt-b/Errors.txt"},
      {"HOME of root", std::nullopt, "/", "/root", "/.local/state/zumt-b/Errors.txt"},
      {"no HOME", std::nullopt, std::nullopt, "/home/account",
       "/home/account/.local/state/zumt-b/Errors.txt"},
      {"empty HOME", std::nullopt, "", "/home/account", "/home/account/.local/state/zumt-b/Errors.txt"},
      {"relative HOME", std::nullopt, "u", "/home/account", "/home/account/.local/state/zumt-b/Errors.txt"},
      {"no home at all", std::nullopt, std::nullopt, "", "/usr/bin/Errors.txt"},
  };
  for (const Case& c : cases) {
    ReportPlaceInputs inputs{"/usr/bin/zumt-b", ::getuid(), c.xdgStateHome, c.home, c.accountHome, false, std::nullopt};
    EXPECT_EQ(ReportPathFor(inputs, "zumt-b"), c.report) << c.what;
  }
}

TEST(ReportPlace, PrivateFoldersAreMadeWithMode0700AndExistingOnesLeftAlone) {
  expect::TempDir tmp("private");
  fs::create_directory(tmp / "home");
  fs::permissions(tmp / "home", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  MakePrivateFolders(tmp / "home/.local/state/zumt-a");
  for (const char* made : {"home/.local", "home/.local/state", "home/.local/state/zumt-a"}) {
    ASSERT_TRUE(fs::is_directory(tmp / made)) << made;
    EXPECT_EQ(fs::status(tmp / made).permissions(), fs::perms::owner_all) << made;
  }
  EXPECT_EQ(fs::status(tmp / "home").permissions(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  MakePrivateFolders(tmp / "home/.local/state/zumt-a");  // again: nothing changes, nothing fails
  EXPECT_TRUE(fs::is_directory(tmp / "home/.local/state/zumt-a"));
}

// The process's inputs keep only absolute folders from the environment, and
// the user database is asked for a home only when neither variable gives one.
TEST(ReportPlace, CurrentInputsTakeAbsoluteFoldersFromTheEnvironment) {
  using Opt = std::optional<std::string>;
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const char* savedHome = std::getenv("HOME");
  const Opt state = savedState ? Opt(savedState) : std::nullopt;
  const Opt home = savedHome ? Opt(savedHome) : std::nullopt;
  const passwd* entry = ::getpwuid(::getuid());
  const std::string account = entry && entry->pw_dir ? entry->pw_dir : "";
  struct Case {
    const char* what;
    Opt state, home;  // nullopt: unset
    Opt wantState, wantHome;
    bool asksDatabase;
  };
  const Case cases[] = {
      {"both absolute", "/s", "/h", "/s", "/h", false},
      {"home only", std::nullopt, "/h", std::nullopt, "/h", false},
      {"state only", "/s", "", "/s", std::nullopt, false},
      {"both relative", "s", "h", std::nullopt, std::nullopt, true},
      {"neither set", std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
  };
  const auto set = [](const char* name, const Opt& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  };
  for (const Case& c : cases) {
    set("XDG_STATE_HOME", c.state);
    set("HOME", c.home);
    const ReportPlaceInputs inputs = CurrentReportPlaceInputs();
    EXPECT_EQ(inputs.xdgStateHome, c.wantState) << c.what;
    EXPECT_EQ(inputs.home, c.wantHome) << c.what;
    EXPECT_EQ(inputs.accountHome, c.asksDatabase ? account : "") << c.what;
  }
  set("XDG_STATE_HOME", state);
  set("HOME", home);
}

TEST(ReportPlace, TheRunningTestIsInItsOwnBuildFolder) {
  // The build folder belongs to the one who builds, so the report of a
  // program run from it lies beside it.
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(ReportPath("zumt-a"), exe.substr(0, exe.rfind('/')) + "/Errors.txt");
}

}  // namespace
}  // namespace zumt::filesystem
