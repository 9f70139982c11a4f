// ReportFile: the report file opened (new or appended to), written whole, its errors explained.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/filesystem/file_error.h"
#include "platform/filesystem/locked_file.h"

namespace zumt {

// A report file that could not be created, opened, locked, written or
// closed. The message names the failure ("File access denied", "File not
// found", "Invalid filename", "Too many open files", "I/O error <number>"
// with errno, or on Windows the system error code).
class ReportFileError : public std::runtime_error {
 public:
  ReportFileError(const std::string& message, int error) : std::runtime_error(message), error_(error) {}
  int ErrorCode() const { return error_; }

 private:
  int error_;
};

// The report file while one entry is written: opened, held so that other
// programs may read it but not write it (filesystem::LockedFile), and
// closed again when the object goes away. The entry's lines are gathered in
// memory and reach the file with one write when the entry is complete, so a
// report of many entries costs one system call per entry rather than one
// per line; every system call is checked.
class ReportFile {
 public:
  enum class Mode { Create, Append };

  // Create: the file is created, or emptied once it is locked (written over
  // from its start and cut at the entry's end). Append: the file must exist;
  // lines go to its end.
  ReportFile(const std::string& path, Mode mode);
  ~ReportFile();

  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Adds the UTF-8 text converted to Windows-1251, then CR LF, to the entry.
  void AddLine(std::string_view utf8);
  // Adds lines already made by AppendReportLine.
  void AddLines(std::string_view lines) { entry_ += lines; }
  // Writes the entry's lines and closes the file, reporting a failing write
  // or close. When this is not called (an error is already on its way), the
  // destructor writes the lines gathered so far without checking and closes:
  // an interrupted entry keeps the lines it had, as when each line was
  // written at once.
  void Close();

 private:
  // Writes the whole buffer; the outcome of every write is tested at once.
  void WriteAll(const std::string& bytes);
  [[noreturn]] void Fail(const filesystem::FileFailure& failure);

  filesystem::LockedFile file_;
  std::string entry_;  // Windows-1251 lines not yet written
};

// Appends one report line: the UTF-8 text in Windows-1251, then CR LF.
void AppendReportLine(std::string& lines, std::string_view utf8);

// The message of a report-file error.
std::string ReportErrorMessage(const filesystem::FileFailure& failure);

}  // namespace zumt
