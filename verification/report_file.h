// ReportFile: the report file opened (new or appended to), written whole, its errors explained.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace zumt {

// A report file that could not be created, opened, locked, written or
// closed. The message names the failure ("File access denied", "File not
// found", "Invalid filename", "Too many open files", "I/O error <errno>").
class ReportFileError : public std::runtime_error {
 public:
  ReportFileError(const std::string& message, int error) : std::runtime_error(message), error_(error) {}
  int Errno() const { return error_; }

 private:
  int error_;
};

// The report file while one entry is written: opened, held with an
// exclusive advisory lock (other programs may read it, but a writer that
// locks too is refused), and closed again when the object goes away. The
// entry's lines are gathered in memory and reach the file with one write
// when the entry is complete, so a report of many entries costs one system
// call per entry rather than one per line; every system call is checked.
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
  // Writes the whole buffer, continuing after a short write; the outcome of
  // every write is tested at once.
  void WriteAll(const std::string& bytes);
  [[noreturn]] void Fail(int error);
  // Create mode, regular file: cuts the file where the writing stands.
  bool CutAtEnd();

  std::string path_;
  Mode mode_;
  int fd_ = -1;
  bool cutAtEnd_ = false;
  std::string entry_;  // Windows-1251 lines not yet written
};

// Appends one report line: the UTF-8 text in Windows-1251, then CR LF.
void AppendReportLine(std::string& lines, std::string_view utf8);

// The message of a report-file error; `appending` tells a missing report
// ("File not found") from a missing directory ("Invalid filename").
std::string ReportErrorMessage(int error, bool appending, const std::string& path);

}  // namespace zumt
