// Where the programs put their report by default: beside the executable in a
// portable folder, otherwise in the user's own state folder, one per program.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace zumt {

// What decides the report's place, as the running process finds it.
struct ReportPlaceInputs {
  std::string exe;                          // full path of the executable, "" when unknown
  uid_t user = 0;                           // the user the program runs as
  std::optional<std::string> xdgStateHome;  // $XDG_STATE_HOME (the process's: only an absolute one)
  std::optional<std::string> home;          // $HOME (the process's: only an absolute one)
  std::string accountHome;                  // the user's home in the user database, "" when none
};

// The inputs of the running process. The user database is asked for the
// home folder only when neither variable holds an absolute path (it is used
// only then, and asking it may mean a name service).
ReportPlaceInputs CurrentReportPlaceInputs();

// The value of the environment variable `name` when it is an absolute path;
// nothing when it is unset or relative (the XDG base directory rules ignore
// relative values).
std::optional<std::string> AbsolutePathFromEnvironment(const char* name);

// A portable folder is one that the user owns and may write into (owner's
// write and search bits, on a file system mounted read-write), outside the
// trees that hold installed software (/usr, /opt, /bin, /sbin), which stay
// read-only while programs run even for root.
bool IsPortableFolder(const std::string& dir, uid_t user);

// The report of `program` ("zumt-a"):
// - the executable's folder is portable: "Errors.txt" beside the executable;
// - otherwise <state home>/<program>/Errors.txt, the state home being
//   $XDG_STATE_HOME when it is an absolute path, else <home>/.local/state
//   with <home> from $HOME when it is absolute, else from the user database;
// - no home at all: beside the executable after all (writing it will then
//   fail with a message that names the refusal).
std::string ReportPathFor(const ReportPlaceInputs& inputs, std::string_view program);

// ReportPathFor the running process. When that is the user's state folder,
// the folders missing on the way to it are created (MakeReportFolders).
std::string ReportPath(std::string_view program);

// Creates the folders missing on the way to `path`, the ReportPathFor of
// `inputs`, when that lies in the user's state folder rather than beside the
// executable (MakePrivateFolders).
void MakeReportFolders(const ReportPlaceInputs& inputs, const std::string& path);

// Creates every missing folder of the absolute path `dir`, mode 0700, as the
// base directory rules ask of per-user data. Failures are left to the first
// write into the folder, whose error names them.
void MakePrivateFolders(const std::string& dir);

}  // namespace zumt
