// ReportFile: the report file opened (new or appended to), written whole, its errors explained.
#include "verification/report_file.h"

#include "platform/text/codepage.h"

namespace zumt {

std::string ReportErrorMessage(const filesystem::FileFailure& failure) {
  switch (failure.kind) {
    case filesystem::FileErrorKind::AccessDenied:
      return "File access denied";
    case filesystem::FileErrorKind::NotFound:
      return "File not found";
    case filesystem::FileErrorKind::InvalidName:
      return "Invalid filename";
    case filesystem::FileErrorKind::TooManyOpenFiles:
      return "Too many open files";
    case filesystem::FileErrorKind::Other:
      break;
  }
  return "I/O error " + std::to_string(failure.code);
}

ReportFile::ReportFile(const std::string& path, Mode mode) {
  const auto fileMode =
      mode == Mode::Create ? filesystem::LockedFile::Mode::Create : filesystem::LockedFile::Mode::Append;
  if (const auto failure = file_.Open(path, fileMode)) Fail(*failure);
}

ReportFile::~ReportFile() {
  if (!file_.IsOpen()) return;
  // An error interrupted the entry: its lines go out unchecked (a second
  // error would hide the first), nothing of an older report is left after
  // them, then closing releases the lock.
  (void)file_.Write(entry_);
  (void)file_.CutAtEnd();
  (void)file_.Close();
}

void ReportFile::Fail(const filesystem::FileFailure& failure) {
  if (file_.IsOpen()) {
    (void)file_.CutAtEnd();  // what a failing write left stays, nothing after it
    (void)file_.Close();
  }
  throw ReportFileError(ReportErrorMessage(failure), failure.code);
}

void ReportFile::WriteAll(const std::string& bytes) {
  if (const auto failure = file_.Write(bytes)) Fail(*failure);
}

void AppendReportLine(std::string& lines, std::string_view utf8) {
  text::AppendUtf8AsCp1251(lines, utf8);
  lines += "\r\n";
}

void ReportFile::AddLine(std::string_view utf8) { AppendReportLine(entry_, utf8); }

void ReportFile::Close() {
  if (!file_.IsOpen()) return;
  WriteAll(entry_);
  entry_.clear();
  if (const auto failure = file_.CutAtEnd()) Fail(*failure);
  if (const auto failure = file_.Close()) throw ReportFileError(ReportErrorMessage(*failure), failure->code);
}

}  // namespace zumt
