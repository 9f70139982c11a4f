// MappedFile: a workbook file mapped into memory, guarded against the file shrinking while it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zumt::spreadsheet {

// The file mapped read-only, which spares reading a copy of it: pages are
// read as they are touched, so the sheets that no table needs cost nothing.
//
// A mapped page can fail to be read after the mapping was made: on POSIX a
// file that another program shrinks (a copy written over it in place, say)
// loses the pages past its new end, and touching one raises SIGBUS; on
// Windows a file on a share that goes away (or a medium removed) raises
// EXCEPTION_IN_PAGE_ERROR. Either would end the whole program. While the
// mapping is open, a handler turns that fault into zero-filled pages and
// notes it: the reader then goes on over zeros (it is built to bear any
// bytes), and ThrowIfChanged() tells the caller to discard what it read
// ("the file changed while it was read"). A fault anywhere else keeps the
// handling the program had before.
class MappedFile {
 public:
  // Throws SpreadsheetError when the file cannot be opened or mapped, is no
  // regular file, or is larger than the readers accept.
  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  // Throws SpreadsheetError when part of the file vanished while it was
  // mapped: what was read from it since then may be zeros instead of the
  // file's bytes.
  void ThrowIfChanged() const;

 private:
  std::string path_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  int guard_ = -1;  // the mapping's slot among the guarded ones, -1 for none
};

}  // namespace zumt::spreadsheet
