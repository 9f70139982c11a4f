// The report's default place on POSIX: the portable-folder test, the XDG
// state home, and the private folders created on the way to it.
#include "platform/filesystem/report_place.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace zumt::filesystem {
namespace {

constexpr const char* kReportName = "Errors.txt";

// The running executable's path; readlink does not say whether it
// truncated, so the buffer grows until the link fits.
std::string ExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};  // no /proc
    if (static_cast<std::size_t>(n) < buffer.size())
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    if (buffer.size() >= (1u << 16)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string AccountHome(unsigned user) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    return error == 0 && found && found->pw_dir ? std::string(found->pw_dir) : std::string();
  }
}

bool IsAbsolute(const std::optional<std::string>& path) { return path && path->starts_with('/'); }

// "Errors.txt" beside the executable; in the current folder when the
// executable is unknown.
std::string BesidePath(const std::string& exe) {
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string(kReportName) : exe.substr(0, slash + 1) + kReportName;
}

}  // namespace

ReportPlaceInputs CurrentReportPlaceInputs() {
  ReportPlaceInputs inputs;
  inputs.exe = ExecutablePath();
  inputs.user = ::getuid();
  inputs.xdgStateHome = AbsolutePathFromEnvironment("XDG_STATE_HOME");
  inputs.home = AbsolutePathFromEnvironment("HOME");
  if (!inputs.xdgStateHome && !inputs.home) inputs.accountHome = AccountHome(inputs.user);
  return inputs;
}

std::optional<std::string> AbsolutePathFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return std::string(value);
}

bool IsPortableFolder(const std::string& dir, unsigned user) {
  const std::string inside = dir.ends_with('/') ? dir : dir + "/";
  for (const char* tree : {"/usr/", "/opt/", "/bin/", "/sbin/"})
    if (inside.starts_with(tree)) return false;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != user) return false;
  // The owner's bits, not access(): root may write anywhere, yet a folder
  // that its owner made read-only is not where the report belongs.
  if ((st.st_mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR)) return false;
  struct statvfs fs {};
  return ::statvfs(dir.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) == 0;
}

std::string ReportPathFor(const ReportPlaceInputs& inputs, std::string_view program) {
  const std::string beside = BesidePath(inputs.exe);
  const std::size_t slash = inputs.exe.rfind('/');
  if (slash != std::string::npos &&
      IsPortableFolder(slash == 0 ? "/" : inputs.exe.substr(0, slash), inputs.user))
    return beside;

  std::string stateHome;
  if (IsAbsolute(inputs.xdgStateHome)) {
    stateHome = *inputs.xdgStateHome;
  } else {
    const std::optional<std::string> account(inputs.accountHome);
    const std::optional<std::string>& home = IsAbsolute(inputs.home) ? inputs.home : account;
    if (!IsAbsolute(home)) return beside;
    stateHome = *home + (home->ends_with('/') ? "" : "/") + ".local/state";
  }
  if (!stateHome.ends_with('/')) stateHome += '/';
  return stateHome + std::string(program) + "/" + kReportName;
}

void MakeReportFolders(const ReportPlaceInputs& inputs, const std::string& path) {
  if (path != BesidePath(inputs.exe)) MakePrivateFolders(path.substr(0, path.rfind('/')));
}

void MakePrivateFolders(const std::string& dir) {
  if (dir.empty() || dir[0] != '/') return;
  std::size_t end = 1;
  while (end <= dir.size()) {
    end = dir.find('/', end);
    if (end == std::string::npos) end = dir.size();
    const std::string part = dir.substr(0, end);
    // An existing folder (or anything else in the way) is left as it is.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    ++end;
  }
}

}  // namespace zumt::filesystem
