// The report's UTF-8 rendering for the desktop: its bytes against the
// report's lines, its place under the XDG folders, and the fall-back to the
// report itself when it cannot be written.
#include "verification/report_rendering.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "datasource/memory_source.h"
#include "verification/expected_report.h"

namespace zumt {
namespace {

namespace fs = std::filesystem;
using expect::ReadBytes;
using expect::TempDir;
using test::ScopedEnv;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::size_t FilesIn(const fs::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++n;
  return n;
}

// A recognised entry with Cyrillic, "№", a wording with a line break of its
// own and an empty wording, then a banner entry: the same lines in UTF-8.
TEST(ReportRendering, SameLinesInUtf8) {
  TempDir dir("rendering");
  const std::string report = dir / "Errors.txt";
  WriteBytes(report, expect::RecognisedEntry("/home/кл/Отчёты/форма №1.xls",
                                             {"Форма №1 «Сведения»", "Имя: ООО",
                                              "Первая строка\nвторая строка", "", "Графа 3 > графы 4"}) +
                         expect::UnknownEntry("/d/x;y.xls"));
  const std::string rendering = dir / "out/zumt-a/Errors.txt";
  ASSERT_TRUE(WriteReportRendering(report, rendering));
  EXPECT_EQ(ReadBytes(rendering),
            "Файл: /home/кл/Отчёты/форма №1.xls\n"
            "Дата: <DATE>   <TIME>\n"
            "Форма №1 «Сведения»\n"
            "Имя: ООО\n"
            "Первая строка\n"
            "вторая строка\n"
            "\n"
            "Графа 3 > графы 4\n"
            "Проверка завершена: <TIME>.\n"
            "\n\n\n"
            "Файл: /d/x;y.xls\n"
            "Дата: <DATE>   <TIME>\n"
            "******************************************************************\n"
            "***      Ошибка №1: Неизвестный документ!!!      ***\n"
            "******************************************************************\n"
            "Проверка завершена: <TIME>.\n"
            "\n\n\n");
  EXPECT_EQ(ReadBytes(report).substr(0, 6), "\xD4\xE0\xE9\xEB: ");  // the report itself is untouched
  struct stat st {};
  ASSERT_EQ(::stat((dir / "out/zumt-a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Line ends split across the reader's chunks, and carriage returns that are
// not line ends, survive as they should.
TEST(ReportRendering, LineEndsAcrossChunks) {
  TempDir dir("rendering");
  const std::string report = dir / "Errors.txt";
  std::string bytes(65535, '\xE0');  // "а"
  bytes += "\r\n\r";                 // CR LF split at 64 KiB, then a CR at the very end
  WriteBytes(report, bytes);
  ASSERT_TRUE(WriteReportRendering(report, dir / "r/Errors.txt"));
  std::string expected;
  for (int i = 0; i < 65535; ++i) expected += "а";
  EXPECT_EQ(ReadBytes(dir / "r/Errors.txt"), expected + "\n\r");

  WriteBytes(report, std::string(65535, 'x') + "\rx\r\r\n");
  ASSERT_TRUE(WriteReportRendering(report, dir / "r/Errors.txt"));  // written afresh
  EXPECT_EQ(ReadBytes(dir / "r/Errors.txt"), std::string(65535, 'x') + "\rx\r\n");
  EXPECT_EQ(FilesIn(dir.path() / "r"), 1u);
}

TEST(ReportRendering, PlaceUnderTheXdgFolders) {
  TempDir dir("rendering");
  const std::string runtime = dir / "run", cache = dir / "cache", home = dir / "home",
                    missing = dir / "missing";
  fs::create_directories(runtime);
  const struct {
    const char* runtimeDir;  // nullptr: unset
    const char* cacheHome;
    const char* home;
    bool editionB;
    std::string expected;
  } cases[] = {
      {runtime.c_str(), cache.c_str(), home.c_str(), false, runtime + "/zumt-a/Errors.txt"},
      {runtime.c_str(), cache.c_str(), home.c_str(), true, runtime + "/zumt-b/Errors.txt"},
      {nullptr, cache.c_str(), home.c_str(), false, cache + "/zumt-a/Errors.txt"},
      {"relative/run", cache.c_str(), home.c_str(), false, cache + "/zumt-a/Errors.txt"},
      {missing.c_str(), cache.c_str(), home.c_str(), true, cache + "/zumt-b/Errors.txt"},
      {nullptr, nullptr, home.c_str(), false, home + "/.cache/zumt-a/Errors.txt"},
      {nullptr, "relative", home.c_str(), false, home + "/.cache/zumt-a/Errors.txt"},
      {nullptr, nullptr, nullptr, false, ""},
  };
  for (const auto& c : cases) {
    ScopedEnv r("XDG_RUNTIME_DIR", c.runtimeDir), ch("XDG_CACHE_HOME", c.cacheHome), h("HOME", c.home);
    EXPECT_EQ(ReportRenderingPath(c.editionB ? EditionB() : EditionA()), c.expected)
        << (c.runtimeDir ? c.runtimeDir : "-") << " " << (c.cacheHome ? c.cacheHome : "-");
  }
}

TEST(ReportRendering, TheReportItselfWhenNoRenderingCanBeWritten) {
  TempDir dir("rendering");
  const std::string report = dir / "Errors.txt";
  WriteBytes(report, "\xD4\xE0\xE9\xEB: /d/a.xls\r\n");

  // A file where the edition's folder should be.
  fs::create_directories(dir.path() / "run");
  WriteBytes(dir / "run/zumt-a", "");
  {
    ScopedEnv r("XDG_RUNTIME_DIR", (dir / "run").c_str());
    EXPECT_EQ(ReportForDesktop(report, EditionA()), report);
    EXPECT_EQ(ReportForDesktop(report, EditionB()), dir / "run/zumt-b/Errors.txt");
    EXPECT_EQ(ReadBytes(dir / "run/zumt-b/Errors.txt"), "Файл: /d/a.xls\n");
  }
  // No XDG folder and no home at all.
  {
    ScopedEnv r("XDG_RUNTIME_DIR", nullptr), c("XDG_CACHE_HOME", nullptr), h("HOME", nullptr);
    EXPECT_EQ(ReportForDesktop(report, EditionA()), report);
  }
  // A report that cannot be read leaves no rendering behind.
  EXPECT_FALSE(WriteReportRendering(dir / "missing.txt", dir / "out/Errors.txt"));
  EXPECT_EQ(FilesIn(dir.path() / "out"), 0u);
}

}  // namespace
}  // namespace zumt
