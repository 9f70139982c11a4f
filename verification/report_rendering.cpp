// The report's UTF-8 rendering for the desktop: where it lives and how it is
// written. Linux editors assume UTF-8 and would show the Windows-1251 report
// as mojibake; the rendering has the same lines in the same order.
#include "verification/report_rendering.h"

#include <string_view>

#include "platform/filesystem/path_parts.h"
#include "platform/filesystem/report_place.h"
#include "platform/filesystem/whole_file.h"
#include "platform/shell/shell_open.h"
#include "platform/text/codepage.h"

namespace zumt {
namespace {

// An XDG base folder from its variable; "" when unset or relative.
std::string AbsoluteFrom(const char* variable) {
  return filesystem::AbsolutePathFromEnvironment(variable).value_or("");
}

// The report as UTF-8, CR LF becoming LF; any other CR or LF (a wording with
// a line break of its own) is kept as it is.
std::string Render(std::string_view report) {
  std::string lines;
  lines.reserve(report.size());
  std::size_t start = 0;
  for (std::size_t cr = report.find("\r\n"); cr != std::string_view::npos; cr = report.find("\r\n", start)) {
    lines.append(report.substr(start, cr - start));
    start = cr + 1;  // the LF stays
  }
  lines.append(report.substr(start));
  return text::Cp1251ToUtf8(lines);
}

}  // namespace

std::string ReportRenderingPath(const EditionProfile& edition) {
  const std::string folder(edition.ProgramName);
  std::string base = AbsoluteFrom("XDG_RUNTIME_DIR");
  if (base.empty() || !filesystem::IsDirectory(base)) {
    base = AbsoluteFrom("XDG_CACHE_HOME");
    if (base.empty()) {
      const std::string home = AbsoluteFrom("HOME");
      if (home.empty()) return {};
      base = home + "/.cache";
    }
  }
  return base + "/" + folder + "/Errors.txt";
}

bool WriteReportRendering(const std::string& reportPath, const std::string& renderingPath) {
  const std::string folder = filesystem::ParentFolder(renderingPath, filesystem::NativePathStyle());
  if (folder.empty() || folder == "/") return false;
  filesystem::MakePrivateFolders(folder);  // a folder it cannot make fails the writing below
  const std::optional<std::string> report = filesystem::ReadWholeFile(reportPath);
  return report && filesystem::ReplaceWholeFile(renderingPath, Render(*report));
}

std::string ReportForDesktop(const std::string& reportPath, const EditionProfile& edition) {
  // Where the desktop reads Windows-1251 text as it is, the report is shown itself.
  if (!shell::DesktopTextIsUtf8()) return reportPath;
  const std::string rendering = ReportRenderingPath(edition);
  if (!rendering.empty() && WriteReportRendering(reportPath, rendering)) return rendering;
  return reportPath;
}

}  // namespace zumt
