// Paths split and joined in both styles, on every platform: drives, UNC
// roots, "\" and "/" mixed, Cyrillic names, and a root's separator kept.
#include "platform/filesystem/path_parts.h"

#include <gtest/gtest.h>

namespace zumt::filesystem {
namespace {

TEST(PathParts, SplitWindowsPaths) {
  struct Case {
    const char* path;
    const char* directory;
    const char* fileName;
  } cases[] = {
      {"C:\\Reports 2009\\form 12.xls", "C:\\Reports 2009", "form 12.xls"},
      {"C:/Reports 2009/form 12.xls", "C:/Reports 2009", "form 12.xls"},  // "/" separates too
      {"C:\\Reports/2009\\form.xls", "C:\\Reports/2009", "form.xls"},     // mixed
      {"C:\\form.xls", "C:\\", "form.xls"},                               // a drive's root keeps its "\"
      {"C:/form.xls", "C:/", "form.xls"},
      {"C:form.xls", "C:", "form.xls"},  // the drive's current folder
      {"\\form.xls", "\\", "form.xls"},  // the current drive's root
      {"\\\\server\\share\\forms\\f.xls", "\\\\server\\share\\forms", "f.xls"},
      {"\\\\server\\share\\f.xls", "\\\\server\\share", "f.xls"},
      {"//server/share/f.xls", "//server/share", "f.xls"},
      {"D:\\Отчёты\\форма №1.xls", "D:\\Отчёты", "форма №1.xls"},  // Cyrillic bytes are never separators
      {"a\\\\b.xls", "a\\\\", "b.xls"},                            // a separator after another stays
      {"form.xls", "", "form.xls"},
      {"C:\\dir\\", "C:\\dir", ""},
  };
  for (const Case& c : cases) {
    const PathParts parts = SplitPath(c.path, PathStyle::Windows);
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.fileName, c.fileName) << c.path;
  }
}

TEST(PathParts, SplitPosixPaths) {
  struct Case {
    const char* path;
    const char* directory;
    const char* fileName;
  } cases[] = {
      {"/home/u/Отчёты/form 12.xls", "/home/u/Отчёты", "form 12.xls"},
      {"/form.xls", "/", "form.xls"},
      {"//form.xls", "/", "form.xls"},
      {"a//b.xls", "a/", "b.xls"},
      {"C:\\dir\\f.xls", "", "C:\\dir\\f.xls"},  // "\" and ":" are ordinary characters here
      {"form.xls", "", "form.xls"},
  };
  for (const Case& c : cases) {
    const PathParts parts = SplitPath(c.path, PathStyle::Posix);
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.fileName, c.fileName) << c.path;
  }
}

TEST(PathParts, AbsoluteFormsAndDirectoryParts) {
  struct Case {
    const char* path;
    PathStyle style;
    bool absolute;
    bool hasDirectory;
  } cases[] = {
      {"C:\\x", PathStyle::Windows, true, true},
      {"c:/x", PathStyle::Windows, true, true},
      {"\\\\srv\\share", PathStyle::Windows, true, true},
      {"//srv/share", PathStyle::Windows, true, true},
      {"C:x", PathStyle::Windows, false, true},
      {"\\x", PathStyle::Windows, false, true},
      {"x.xls", PathStyle::Windows, false, false},
      {"", PathStyle::Windows, false, false},
      {"/x", PathStyle::Posix, true, true},
      {"C:\\x", PathStyle::Posix, false, false},
      {"a/x.xls", PathStyle::Posix, false, true},
      {"x.xls", PathStyle::Posix, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAbsolutePath(c.path, c.style), c.absolute) << c.path;
    EXPECT_EQ(HasDirectoryPart(c.path, c.style), c.hasDirectory) << c.path;
  }
}

TEST(PathParts, JoinAddsOneSeparatorOnlyWhereNoneEnds) {
  EXPECT_EQ(JoinPath("C:\\Users\\Пётр\\AppData\\Local", "ZUMT-A", PathStyle::Windows),
            "C:\\Users\\Пётр\\AppData\\Local\\ZUMT-A");
  EXPECT_EQ(JoinPath("C:\\", "x", PathStyle::Windows), "C:\\x");
  EXPECT_EQ(JoinPath("C:/", "x", PathStyle::Windows), "C:/x");
  EXPECT_EQ(JoinPath("/home/u", "x", PathStyle::Posix), "/home/u/x");
  EXPECT_EQ(JoinPath("/", "x", PathStyle::Posix), "/x");
  EXPECT_EQ(PreferredSeparator(PathStyle::Windows), '\\');
  EXPECT_EQ(PreferredSeparator(PathStyle::Posix), '/');
}

}  // namespace
}  // namespace zumt::filesystem
