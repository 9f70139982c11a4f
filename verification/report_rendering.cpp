// The report's UTF-8 rendering for the desktop: where it lives and how it is
// written. Linux editors assume UTF-8 and would show the Windows-1251 report
// as mojibake; the rendering has the same lines in the same order.
#include "verification/report_rendering.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/filesystem/write_all.h"
#include "platform/text/codepage.h"
#include "verification/report_place.h"

namespace zumt {
namespace {

// An XDG base folder from its variable; "" when unset or relative.
std::string AbsoluteFrom(const char* variable) { return AbsolutePathFromEnvironment(variable).value_or(""); }

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies the report into `out` as UTF-8, CR LF becoming LF; any other CR or
// LF (a wording with a line break of its own) is kept as it is.
bool Render(int in, int out) {
  char buffer[65536];
  bool pendingCr = false;  // a CR at the end of the previous chunk
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    std::string lines;
    std::string_view chunk(buffer, static_cast<std::size_t>(n));
    if (pendingCr) {
      if (chunk.front() != '\n') lines += '\r';
      pendingCr = false;
    }
    if (chunk.back() == '\r') {
      pendingCr = true;
      chunk.remove_suffix(1);
    }
    std::size_t start = 0;
    for (std::size_t cr = chunk.find("\r\n"); cr != std::string_view::npos; cr = chunk.find("\r\n", start)) {
      lines.append(chunk.substr(start, cr - start));
      start = cr + 1;  // the LF stays
    }
    lines.append(chunk.substr(start));
    if (!filesystem::WriteAll(out, text::Cp1251ToUtf8(lines))) return false;
  }
  return !pendingCr || filesystem::WriteAll(out, "\r");
}

}  // namespace

std::string ReportRenderingPath(const EditionProfile& edition) {
  const std::string folder(edition.ProgramName);
  std::string base = AbsoluteFrom("XDG_RUNTIME_DIR");
  if (base.empty() || !IsDirectory(base)) {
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
  const std::size_t slash = renderingPath.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  MakePrivateFolders(renderingPath.substr(0, slash));  // a folder it cannot make fails the mkostemp below
  const int in = ::open(reportPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // A fresh file beside the target, renamed over it when complete, so that
  // an editor never meets a half-written rendering.
  std::string temporary = renderingPath + ".XXXXXX";
  const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = Render(in, out);
  ::close(in);
  ok = ::close(out) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), renderingPath.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

std::string ReportForDesktop(const std::string& reportPath, const EditionProfile& edition) {
  const std::string rendering = ReportRenderingPath(edition);
  if (!rendering.empty() && WriteReportRendering(reportPath, rendering)) return rendering;
  return reportPath;
}

}  // namespace zumt
