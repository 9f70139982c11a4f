// A workbook file that shrinks while it is open fails the read with a clear
// error instead of ending the program with SIGBUS; other SIGBUS still end it.
#include "platform/spreadsheet/kit/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/spreadsheet/workbook.h"

namespace zumt::spreadsheet {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = ZUMT_FIXTURES_DIR;

// A private copy of a fixture, which the test may cut short.
class Copy {
 public:
  explicit Copy(const std::string& fixture)
      : path_(::testing::TempDir() + "/mapped_" + std::to_string(getpid()) + "_" + fixture) {
    fs::copy_file(kFixtures + "/" + fixture, path_, fs::copy_options::overwrite_existing);
  }
  ~Copy() { fs::remove(path_); }
  const std::string& path() const { return path_; }
  void CutTo(std::uintmax_t size) const { fs::resize_file(path_, size); }

 private:
  std::string path_;
};

template <typename Read>
void ExpectChanged(Read&& read) {
  try {
    read();
    ADD_FAILURE() << "read a file that shrank under it without an error";
  } catch (const SpreadsheetError& e) {
    EXPECT_NE(std::string(e.what()).find("the file changed while it was read"), std::string::npos)
        << e.what();
  }
}

// Every format reads its sheets (or package parts) when a table is asked
// for: cut the file after opening, and the table's read fails. The
// OpenDocument reader keeps the cells of its sheets from opening, so the
// first read of a sheet's table takes them without the file, and the next
// read of one goes back to the file.
class ShrunkWhileOpen : public ::testing::TestWithParam<const char*> {};

TEST_P(ShrunkWhileOpen, ReadingATableFailsCleanly) {
  const bool keptOnOpening = std::string_view(GetParam()).ends_with(".ods");
  for (const std::uintmax_t cut : {std::uintmax_t{0}, std::uintmax_t{4096}}) {
    SCOPED_TRACE("cut to " + std::to_string(cut) + " bytes");
    const Copy copy(GetParam());
    const auto wb = Workbook::Open(copy.path());
    copy.CutTo(cut);
    if (keptOnOpening) {
      EXPECT_FALSE(wb->ReadTable("T_Check").rows.empty());
      EXPECT_FALSE(wb->ReadTable("Data_Adr").rows.empty());
    }
    ExpectChanged([&] { wb->ReadTable("T_Check"); });
    // Once changed, every later read of that workbook fails the same way.
    ExpectChanged([&] { wb->ReadTable("Data_Adr"); });
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ShrunkWhileOpen,
                         // (a legacy workbook read where it lies in the file; one whose
                         // stream is scattered is copied on opening and so safe)
                         ::testing::Values("form_failed.xls", "big_sst.xlsx", "big_sst.ods"));

TEST(ShrunkWhileOpen, TextsDecodedAfterTheTableFailCleanly) {
  // The legacy reader leaves a table's texts in the file until they are
  // printed: those reads are guarded too.
  const Copy copy("form_failed.xls");
  const auto wb = Workbook::Open(copy.path());
  ReadOptions options;
  options.deferText = true;
  Table table = wb->ReadTable("T_Check", options);
  ASSERT_FALSE(table.rows.empty());
  Cell name = table.rows[table.rows.size() - 1][4];
  ASSERT_EQ(name.type, CellType::PendingText);
  copy.CutTo(0);
  ExpectChanged([&] { table.Resolve(name); });
}

TEST(ShrunkWhileOpen, AnUntouchedFileReadsAsBefore) {
  const Copy copy("big_sst.xls");
  const auto wb = Workbook::Open(copy.path());
  const Table table = wb->ReadTable("T_Check");
  EXPECT_EQ(table.rows.size(), 3000u);
}

// The guard takes only faults on the pages of open workbooks: a SIGBUS on
// any other mapping, or one sent to the process, still ends it.
TEST(ShrunkWhileOpenDeathTest, OtherBusErrorsStillEndTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Copy workbook("big_sst.xls");
  const Copy other("form_clean.xls");
  EXPECT_DEATH(
      {
        const auto wb = Workbook::Open(workbook.path());  // the guard's handler is in place
        const int fd = open(other.path().c_str(), O_RDONLY);
        void* p =
            mmap(nullptr, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), PROT_READ, MAP_PRIVATE, fd, 0);
        other.CutTo(0);
        std::fprintf(stderr, "%d\n", *static_cast<volatile const char*>(p));
      },
      "");
  EXPECT_DEATH(
      {
        const auto wb = Workbook::Open(workbook.path());
        raise(SIGBUS);
        std::fprintf(stderr, "survived\n");
      },
      "");
}

}  // namespace
}  // namespace zumt::spreadsheet
