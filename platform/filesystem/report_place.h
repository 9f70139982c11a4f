// Where the programs put their report by default: beside the executable where
// that suits, otherwise in a folder of the user's own, one per program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zumt::filesystem {

// What decides the report's place, as the running process finds it. Each
// platform fills the fields its rule reads and leaves the others alone.
struct ReportPlaceInputs {
  std::string exe;  // full path of the executable (UTF-8), "" when unknown
  // POSIX: the user the program runs as, $XDG_STATE_HOME and $HOME (the
  // process's: only absolute ones), the user's home in the user database
  // ("" when none).
  unsigned user = 0;
  std::optional<std::string> xdgStateHome;
  std::optional<std::string> home;
  std::string accountHome;
  // Windows: whether a file can be made in the executable's folder, and
  // %LOCALAPPDATA% (only an absolute one).
  bool besideWritable = false;
  std::optional<std::string> localAppData;
};

// The inputs of the running process. On POSIX the user database is asked
// for the home folder only when neither variable holds an absolute path (it
// is used only then, and asking it may mean a name service).
ReportPlaceInputs CurrentReportPlaceInputs();

// The value of the environment variable `name` (UTF-8) when it is an
// absolute path; nothing when it is unset or relative (the XDG base
// directory rules ignore relative values, and so does the report's place).
std::optional<std::string> AbsolutePathFromEnvironment(const char* name);

// The report of `program` ("zumt-a"):
// - POSIX: the executable's folder is portable (IsPortableFolder):
//   "Errors.txt" beside the executable; otherwise
//   <state home>/<program>/Errors.txt, the state home being $XDG_STATE_HOME
//   when it is an absolute path, else <home>/.local/state with <home> from
//   $HOME when it is absolute, else from the user database;
// - Windows: the executable's folder, without a trailing separator, and
//   "\Errors.txt" when a file can be made there; otherwise
//   %LOCALAPPDATA%\ZUMT-A\Errors.txt (the program's name in capitals);
// - no such folder at all: beside the executable after all (writing it will
//   then fail with a message that names the refusal).
std::string ReportPathFor(const ReportPlaceInputs& inputs, std::string_view program);

// ReportPathFor the running process. When that is the user's own folder,
// the folders missing on the way to it are created (MakeReportFolders).
std::string ReportPath(std::string_view program);

// Creates the folders missing on the way to `path`, the ReportPathFor of
// `inputs`, when that is not beside the executable.
void MakeReportFolders(const ReportPlaceInputs& inputs, const std::string& path);

// Creates every missing folder of the absolute path `dir`; on POSIX with mode
// 0700, as the base directory rules ask of per-user data. Failures are left
// to the first write into the folder, whose error names them.
void MakePrivateFolders(const std::string& dir);

// POSIX: a portable folder is one that the user owns and may write into
// (owner's write and search bits, on a file system mounted read-write),
// outside the trees that hold installed software (/usr, /opt, /bin, /sbin),
// which stay read-only while programs run even for root.
bool IsPortableFolder(const std::string& dir, unsigned user);

}  // namespace zumt::filesystem
