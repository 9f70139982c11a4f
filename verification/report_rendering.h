// The report's UTF-8 rendering for the desktop: where it goes, writing it, what the opener gets.
// The report as a Linux desktop shows it: a UTF-8 rendering of Errors.txt
// (which stays Windows-1251 with CR LF beside the program) in a folder of the
// user's own, handed to the desktop's opener at the end of a run.
#pragma once

#include <string>

#include "editions/edition_profile.h"

namespace zumt {

// Where the edition's rendering goes: "zumt-a/Errors.txt" (or zumt-b) in
// $XDG_RUNTIME_DIR, or in the cache home ($XDG_CACHE_HOME, else
// ~/.cache) where there is no runtime folder. Empty when neither is known.
std::string ReportRenderingPath(const EditionProfile& edition);

// Writes the report at `reportPath` to `renderingPath` in UTF-8, with LF
// line ends, replacing what was there in one step (its folder is created,
// private to the user, when missing). False when the report cannot be read
// or the rendering cannot be written; nothing half-written is left.
bool WriteReportRendering(const std::string& reportPath, const std::string& renderingPath);

// The path to hand to the desktop's opener for the report: the freshly
// written rendering, or the report itself when that cannot be written or
// the desktop reads the report as it is (Windows).
std::string ReportForDesktop(const std::string& reportPath, const EditionProfile& edition);

}  // namespace zumt
