// Form identification: connection strings, accepted form codes, and the
// workbook data source behind them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/filesystem/path_parts.h"
#include "platform/filesystem/short_path.h"
#include "verification/fixture_entries.h"
#include "verification/form_identification.h"
#include "verification/verification_core.h"
#include "verification/workbook_data_source.h"

namespace zumt {
namespace {

namespace fs = std::filesystem;

struct CodeCase {
  const char* code;
  bool inA;
  bool inB;
};

TEST(FormIdCheck, AcceptsWholeCodesOfTheEditionOnly) {
  const CodeCase cases[] = {
      {"0606024", true, true},
      {"0606021", true, true},
      {"0606020", true, true},
      {"0606026", true, true},
      {"0000001", true, true},
      {"0000002", true, true},
      {"0609552", true, true},
      {"0609535", true, true},
      {"0609549", true, true},
      {"0609541", false, true},  // edition B only
      {"", false, false},        // "##" occurs in no list
      {"606024", false, false},  // a code read as a number loses its leading zero
      {"060602", false, false},  // a prefix of an accepted code
      {"0606024 ", false, false},
      {" 0606024", false, false},
      {"0606024#0606021", true, true},  // consecutive accepted codes are a substring too
      {"0", false, false},
  };
  VerificationCore a(EditionA(), "unused");
  VerificationCore b(EditionB(), "unused");
  for (const CodeCase& c : cases) {
    EXPECT_EQ(a.Form_ID_Check(c.code), c.inA) << "edition A, code '" << c.code << "'";
    EXPECT_EQ(b.Form_ID_Check(c.code), c.inB) << "edition B, code '" << c.code << "'";
  }
}

// Records every connection string it is given; opens only when told to.
class RecordingConnection : public Connection {
 public:
  explicit RecordingConnection(bool opens, bool throws = false) : opens_(opens), throws_(throws) {}
  void SetConnectionString(const std::string& text) override { text_ = text; }
  const std::string& ConnectionString() const override { return text_; }
  void Open() override {
    ++opened;
    if (throws_) throw DataError("refused");
    open_ = opens_;
  }
  void Close() override {
    if (open_) ++closed;
    open_ = false;
  }
  bool IsOpen() const override { return open_; }
  int opened = 0;
  int closed = 0;

 private:
  bool opens_, throws_, open_ = false;
  std::string text_;
};

// What the program puts between a folder and a name: "/", or "\\" on Windows.
const char kSeparator = filesystem::PreferredSeparator(filesystem::NativePathStyle());

class ConnectToFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zumt-connect-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "Reports 2009");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ConnectToFormTest, BuildsTheConnectionStringFromDirectoryAndFileName) {
  auto connection = std::make_unique<RecordingConnection>(true);
  RecordingConnection* raw = connection.get();
  VerificationCore core(EditionA(), std::move(connection), nullptr, "unused");

  // Only the directory is shortened (on Linux the short form is the directory itself).
  const std::string directory = (dir_ / "Reports 2009").string();
  const std::string shortForm = filesystem::ShortDirectoryForm(directory);
  ASSERT_FALSE(shortForm.empty());
  EXPECT_TRUE(core.ConnectToForm(directory + kSeparator + "form 12.xls"));
  EXPECT_EQ(core.FormFileName, "form 12.xls");
  EXPECT_EQ(core.FormDir, shortForm);
  const std::string expected =
      "DSN=DataWela;DBQ=" + shortForm + kSeparator + "form 12.xls;DefaultDir=" + shortForm + ";";
  EXPECT_EQ(core.FormConnectionString, expected);
  EXPECT_EQ(raw->ConnectionString(), expected);

  // A second document closes the first connection before opening.
  EXPECT_TRUE(core.ConnectToForm(directory + kSeparator + "other.xls"));
  EXPECT_EQ(raw->closed, 1);
  EXPECT_EQ(raw->opened, 2);
}

TEST_F(ConnectToFormTest, EdgeCasesOfTheDirectoryPart) {
  struct Case {
    std::string path, fileName, dir, connection;
  };
  const std::string missing = (dir_ / "missing").string();
  const std::string root = dir_.root_path().string();  // "/", or a drive's "C:\"
  const std::string sep(1, kSeparator);
  const Case cases[] = {
      // A directory that does not exist has no short form: the separator stays bare.
      {missing + sep + "form.xls", "form.xls", "", "DSN=DataWela;DBQ=" + sep + "form.xls;DefaultDir=;"},
      // The root keeps its separator, so two stand in a row before the name.
      {root + "form.xls", "form.xls", root,
       "DSN=DataWela;DBQ=" + root + sep + "form.xls;DefaultDir=" + root + ";"},
      // No directory at all.
      {"form.xls", "form.xls", "", "DSN=DataWela;DBQ=" + sep + "form.xls;DefaultDir=;"},
  };
  for (const Case& c : cases) {
    auto connection = std::make_unique<RecordingConnection>(false);
    VerificationCore core(EditionA(), std::move(connection), nullptr, "unused");
    // The connection stays closed without an error: the values just built are kept.
    EXPECT_FALSE(core.ConnectToForm(c.path)) << c.path;
    EXPECT_EQ(core.FormFileName, c.fileName) << c.path;
    EXPECT_EQ(core.FormDir, c.dir) << c.path;
    EXPECT_EQ(core.FormConnectionString, c.connection) << c.path;
  }
}

TEST_F(ConnectToFormTest, AnAttemptThatRaisesClearsTheFields) {
  auto connection = std::make_unique<RecordingConnection>(false, /*throws=*/true);
  VerificationCore core(EditionA(), std::move(connection), nullptr, "unused");
  EXPECT_FALSE(core.ConnectToForm((dir_ / "Reports 2009" / "form.xls").string()));
  EXPECT_EQ(core.FormFileName, "");
  EXPECT_EQ(core.FormDir, "");
  EXPECT_EQ(core.FormConnectionString, "");
}

TEST_F(ConnectToFormTest, RealDataSourceRejectsWhatIsNotAWorkbook) {
  const fs::path text = dir_ / "Reports 2009" / "notes.xls";
  std::ofstream(text) << "just some text, not a workbook\n";
  VerificationCore core(EditionA(), "unused");
  EXPECT_FALSE(core.ConnectToForm(text.string()));
  EXPECT_FALSE(core.FormConnection().IsOpen());
  EXPECT_EQ(core.FormConnectionString, "");
  EXPECT_FALSE(core.ConnectToForm((dir_ / "missing" / "form.xls").string()));
  EXPECT_FALSE(core.ConnectToForm("/form-that-is-not-there.xls"));
}

TEST(WorkbookConnection, AnswersOnlyToItsOwnDataSourceName) {
  WorkbookConnection connection("DataWela");
  connection.SetConnectionString("DSN=DataZUMT;DBQ=/tmp/x.xls;DefaultDir=/tmp;");
  try {
    connection.Open();
    FAIL() << "opened a foreign data source";
  } catch (const DataError& e) {
    EXPECT_EQ(e.Kind(), DataErrorKind::DataSource);
  }
  EXPECT_FALSE(connection.IsOpen());
  connection.Close();  // closing a closed connection does nothing
  EXPECT_FALSE(connection.IsOpen());
}

// Whatever the engine or the reader refuses reaches the caller as DataError,
// of the kind of the refusing layer.
TEST(WorkbookQuery, RefusalsArriveAsDataError) {
  WorkbookConnection connection("DataZUMT");
  connection.SetConnectionString("DSN=DataZUMT;DBQ=" ZUMT_FIXTURES_DIR "/form_no_t_check.xls;");
  connection.Open();
  struct Case {
    const char* sql;
    const char* filter;  // nullptr: no filter
    DataErrorKind kind;
  };
  const Case cases[] = {
      {"Select ID_Check from T_Check", nullptr, DataErrorKind::Workbook},
      {"Select from Data_Adr", nullptr, DataErrorKind::Query},
      {"Select ID_Element from Data_Adr", "ID_Element == 'x'", DataErrorKind::Query},
  };
  for (const Case& c : cases) {
    WorkbookQuery query(connection);
    query.AddSqlLine(c.sql);
    try {
      query.Open();
      if (c.filter) {
        query.SetFilter(c.filter);
        query.SetFiltered(true);
      }
      FAIL() << "no error for: " << c.sql;
    } catch (const DataError& e) {
      EXPECT_EQ(e.Kind(), c.kind) << c.sql;
    }
  }
}

// Fields are found by name whatever its case, the same way on every row and
// after the query is opened again with its columns in another order; a
// number reads as text the same through either read.
TEST(WorkbookQuery, FieldsByNameFollowEachOpenResult) {
  WorkbookConnection connection("DataZUMT");
  connection.SetConnectionString("DSN=DataZUMT;DBQ=" ZUMT_FIXTURES_DIR "/form_failed.xls;");
  connection.Open();
  WorkbookQuery query(connection);
  const std::string name = "name", form = "ID_FORM", check = "Id_Check";
  std::string buffer = "left from before";
  query.AddSqlLine("Select Name, ID_Form, ID_Check from T_Check where Result > 0 order by ID_Check, Name");
  query.Open();
  EXPECT_EQ(query.FieldText(name), "Итог графы 5 не равен сумме граф 6–9");
  query.ReadFieldText(form, buffer);
  EXPECT_EQ(buffer, "1");
  query.Next();
  query.ReadFieldText(name, buffer);
  EXPECT_EQ(buffer, "Раздел 2: строка 07 не может быть меньше строки 08");
  EXPECT_EQ(query.FieldText("NAME"), buffer);
  query.Next();
  query.ReadFieldText(check, buffer);
  EXPECT_EQ(buffer, "1");
  query.ReadFieldText(name, buffer);
  EXPECT_EQ(buffer, "Строка 01 должна быть равна сумме строк 02–05");
  EXPECT_THROW(query.ReadFieldText("Result", buffer), DataError);

  query.Close();
  EXPECT_THROW(query.FieldText(name), DataError);
  query.ClearSql();
  query.AddSqlLine("Select ID_Check, ID_Form as Name from T_Check where Result > 0 order by ID_Check desc");
  query.Open();
  query.ReadFieldText(check, buffer);
  EXPECT_EQ(buffer, "2");
  EXPECT_EQ(query.FieldText(name), "1");
  EXPECT_THROW(query.FieldText(form), DataError);
  query.Next();
  query.Next();
  query.Next();
  query.Next();
  ASSERT_TRUE(query.Eof());
  query.ReadFieldText(name, buffer);  // past the last row: empty
  EXPECT_EQ(buffer, "");
}

// What identifying a document finds, and the form code that Verification
// then takes from it.
TEST(IdentifyForm, OutcomeAndFormCodePerDocument) {
  using Outcome = FormIdentification::Outcome;
  struct Case {
    const char* name;
    Outcome outcome;
    const char* code;      // as found
    const char* formCode;  // as Verification takes it
    bool error;            // an error says why it is unreadable
  };
  const Case cases[] = {
      {"form_failed.xls", Outcome::Accepted, "0606024", "0606024", false},
      {"form_clean.ods", Outcome::Accepted, "0000001", "0000001", false},
      {"form_b_only.xlsx", Outcome::NotAccepted, "0609541", "0", false},      // edition B's code
      {"form_numeric_code.xls", Outcome::NotAccepted, "606024", "0", false},  // a number loses its zero
      {"form_unknown_code.xls", Outcome::NotAccepted, "0999999", "0", false},
      {"form_no_data_adr.xls", Outcome::Unreadable, "", "", true},
      {"not_workbook.xls", Outcome::Unreadable, "", "", true},
      {"no_such_form.xls", Outcome::Unreadable, "", "", true},
  };
  VerificationCore core(EditionA(), "unused");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = expect::FixturePath(c.name);
    const FormIdentification found = IdentifyForm(core, path);
    EXPECT_EQ(found.outcome, c.outcome);
    EXPECT_EQ(found.code, c.code);
    EXPECT_EQ(found.FormCode(), c.formCode);
    EXPECT_EQ(found.error.has_value(), c.error);
    // The window's fields are those of the connection attempt; an opened
    // document stays open for its entry.
    const bool opened = c.outcome != Outcome::Unreadable || std::string(c.name) == "form_no_data_adr.xls";
    EXPECT_EQ(core.FormConnection().IsOpen(), opened);
    EXPECT_EQ(core.FormFileName, opened ? c.name : "");
  }
}

// A connection that stays closed without an error is unreadable with no error.
TEST(IdentifyForm, AConnectionThatStaysClosedGivesNoError) {
  VerificationCore core(EditionA(), std::make_unique<RecordingConnection>(false), nullptr, "unused");
  const FormIdentification found = IdentifyForm(core, "/form.xls");
  EXPECT_EQ(found.outcome, FormIdentification::Outcome::Unreadable);
  EXPECT_FALSE(found.error.has_value());
  EXPECT_EQ(core.FormFileName, "form.xls");  // the values just built are kept
}

TEST(VariantText, NullRaisesAndValuesConvert) {
  EXPECT_THROW(Variant().ToText(), DataError);
  EXPECT_EQ(Variant(spreadsheet::Cell::MakeText("0606024")).ToText(), "0606024");
  EXPECT_EQ(Variant(spreadsheet::Cell::MakeNumber(606024)).ToText(), "606024");
}

}  // namespace
}  // namespace zumt
