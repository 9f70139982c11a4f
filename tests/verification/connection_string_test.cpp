// Connection strings: values that reach the reader whole, the reader's rules,
// and real workbooks in folders whose names hold the string's own marks.
#include "verification/connection_string.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/filesystem/short_path.h"
#include "verification/fixture_entries.h"
#include "verification/verification_run.h"
#include "environment.h"

namespace zumt {
namespace {

namespace fs = std::filesystem;
using namespace expect;

TEST(ConnectionString, EveryValueReadsBackWhole) {
  const struct {
    const char* value;
    const char* written;
  } cases[] = {
      {"/r/Reports 2009/form 12.xls", "/r/Reports 2009/form 12.xls"},  // blanks inside: unchanged
      {"/home/Отчёты/форма.xls", "/home/Отчёты/форма.xls"},
      {"", ""},
      {"/h/semi;dir/form.xls", "{/h/semi;dir/form.xls}"},
      {"/h/a=b/form.xls", "{/h/a=b/form.xls}"},
      {"/h/{x}/form.xls", "{/h/{x}}/form.xls}"},
      {"/h/}}/f.xls", "{/h/}}}}/f.xls}"},
      {"/h/dir/f.xls}", "{/h/dir/f.xls}}}"},
      {"{", "{{}"},
      {" /lead", "{ /lead}"},
      {"/trail ", "{/trail }"},
      {"/h/;DBQ=/other.xls;", "{/h/;DBQ=/other.xls;}"},
  };
  for (const auto& c : cases) {
    const std::string written = ConnectionAttributeValue(c.value);
    EXPECT_EQ(written, c.written);
    const std::string text = "DSN=DataWela;DBQ=" + written + ";DefaultDir=" + written + ";";
    EXPECT_EQ(ConnectionAttribute(text, "DBQ"), c.value) << text;
    EXPECT_EQ(ConnectionAttribute(text, "DefaultDir"), c.value) << text;
    EXPECT_EQ(ConnectionAttribute(text, "DSN"), "DataWela") << text;
  }
}

TEST(ConnectionString, ReaderRules) {
  const struct {
    const char* text;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"DSN=a;DBQ=/f.xls", "DBQ", "/f.xls"},              // no closing ";"
      {"dsn=a; Dbq =/f.xls;", "DBQ", "/f.xls"},           // key case and blanks around it
      {"DBQ=/one.xls;DBQ=/two.xls;", "DBQ", "/one.xls"},  // the first wins
      {"DSN=a;DefaultDir=/d;", "DBQ", std::nullopt},
      {"junk;DBQ=/f.xls;", "DBQ", "/f.xls"},  // a piece without "=" is passed over
      {"DBQ=;", "DBQ", ""},
      {"DBQ={/a;b.xls} ;X=1", "DBQ", "/a;b.xls"},
      {"X={a;DBQ=/f.xls};DBQ=/g.xls", "DBQ", "/g.xls"},  // inside braces is value, not key
      {"DBQ={/unclosed;", "DBQ", std::nullopt},
      {"DBQ={/f}}", "DBQ", std::nullopt},  // "}}" is a "}" in the value: still open
      {"", "DBQ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ConnectionAttribute(c.text, c.key), c.value) << c.text;
}

// A valid form in a folder of each awkward name is verified normally, and an
// ordinary folder's connection string stays as it always was.
// A path as the program takes it (UTF-8), and back: std::filesystem's
// narrow strings are the ANSI code page on Windows.
std::string Utf8Of(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}
fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

TEST(ConnectionString, FormsInFoldersWithAwkwardNamesAreVerified) {
  zumt::test::UseCLocale();
  TempDir dir("connect");
  std::vector<std::string> folders = {"semi;dir", "a=b", "{brace}", "close}", "}}", " lead", "Отчёты 2026"};
#ifndef _WIN32
  folders.push_back("trail ");  // Windows drops a name's trailing blank
#endif
  std::vector<std::string> list;
  for (const std::string& folder : folders) {
    const fs::path sub = dir.path() / PathOf(folder);
    fs::create_directories(sub);
    fs::copy_file(FixturePath("form_clean.xls"), sub / "form;1 {x}.xls");
    list.push_back(Utf8Of(sub / "form;1 {x}.xls"));
  }
  fs::copy_file(FixturePath("form_clean.xls"), dir.path() / "form 12.xls");
  list.push_back(Utf8Of(dir.path() / "form 12.xls"));

  VerificationCore core(EditionA(), dir / "Errors.txt");
  for (const std::string& path : list) EXPECT_TRUE(core.ConnectToForm(path)) << path;
  // The folder in its short form (Windows gives the temporary folder's
  // random name one; elsewhere it is the folder unchanged).
  const std::string folder = filesystem::ShortDirectoryForm(Utf8Of(dir.path()));
  EXPECT_EQ(core.FormConnectionString, "DSN=DataWela;DBQ=" + Utf8Of(PathOf(folder) / "form 12.xls") +
                                           ";DefaultDir=" + folder + ";");
  core.FormConnection().Close();

  RunVerification(core, CheckedPaths(list), RunServices{});
  std::string expected;
  for (const std::string& path : list) expected += RecognisedEntry(path, CleanFormBody());
  EXPECT_EQ(ReadReport(dir / "Errors.txt"), expected);
}

}  // namespace
}  // namespace zumt
