// Expected report entries as Windows-1251 bytes, and reading a report with
// its date and time readings replaced by "<DATE>" and "<TIME>" (after the
// pattern of each has been checked).
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zumt::expect {

// The program's own lines, spelt out byte by byte.
inline const std::string kFile = "\xD4\xE0\xE9\xEB: ";  // "Файл: "
inline const std::string kDate = "\xC4\xE0\xF2\xE0: ";  // "Дата: "
inline const std::string kDone =                        // "Проверка завершена: "
    "\xCF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 \xE7\xE0\xE2\xE5\xF0\xF8\xE5\xED\xE0: ";
inline const std::string kStars(66, '*');
inline const std::string kUnknown =  // "***      Ошибка №1: Неизвестный документ!!!      ***"
    "***      \xCE\xF8\xE8\xE1\xEA\xE0 \xB9"
    "1: \xCD\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xFB\xE9 \xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2!!!      ***";

// Windows-1251 from UTF-8 and back through the system's own converter (not
// the program's): iconv on POSIX (system_cp1251_posix.cpp), the Windows code
// page functions on Windows (system_cp1251_windows.cpp). A text that the
// code page cannot hold throws.
std::string Cp1251(const std::string& utf8);
std::string Utf8(const std::string& cp1251);

inline std::string Line(const std::string& cp1251) { return cp1251 + "\r\n"; }

inline std::string Head(const std::string& pathUtf8) {
  return Line(kFile + Cp1251(pathUtf8)) + Line(kDate + "<DATE>   <TIME>");
}
inline std::string Tail() { return Line(kDone + "<TIME>.") + "\r\n\r\n\r\n"; }

inline std::string UnknownEntry(const std::string& pathUtf8) {
  return Head(pathUtf8) + Line(kStars) + Line(kUnknown) + Line(kStars) + Tail();
}

// Lines 3 on of a recognised entry, in UTF-8 ("" is an empty line).
inline std::string RecognisedEntry(const std::string& pathUtf8, const std::vector<std::string>& body) {
  std::string entry = Head(pathUtf8);
  for (const std::string& line : body) entry += Line(Cp1251(line));
  return entry + Tail();
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The report with every date and time reading replaced by a placeholder.
// Only readings in the expected places and of the expected form (Russian
// formats: the tests run in the C locale) are replaced.
inline std::string Normalized(const std::string& bytes) {
  static const std::regex date("(\r\n|^)(" + kDate +
                               ")[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}   [0-9]{1,2}:[0-9]{2}:[0-9]{2}\r\n");
  static const std::regex done("(\r\n|^)(" + kDone + ")[0-9]{1,2}:[0-9]{2}:[0-9]{2}\\.\r\n");
  std::string s = std::regex_replace(bytes, date, "$1$2<DATE>   <TIME>\r\n");
  return std::regex_replace(s, done, "$1$2<TIME>.\r\n");
}

inline std::string ReadReport(const std::filesystem::path& path) { return Normalized(ReadBytes(path)); }

// A private temporary directory, removed with its contents.
class TempDir {
 public:
  explicit TempDir(const std::string& tag) {
    // A new folder of a random name, the owner's alone (as mkdtemp makes it).
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = std::filesystem::temp_directory_path() / ("zumt-" + tag + "-" + std::to_string(random()));
      if (std::filesystem::create_directory(path_)) {
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
        return;
      }
    }
    throw std::runtime_error("no temporary folder for " + tag);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace zumt::expect
