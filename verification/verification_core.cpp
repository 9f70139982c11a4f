// VerificationCore: its constructors, form identification (ConnectToForm, Form_ID_Check, RunQuery) and the
// report entry (Verification).
#include "verification/verification_core.h"

#include <string_view>

#include "platform/filesystem/path_parts.h"
#include "platform/filesystem/short_path.h"
#include "platform/regional/regional.h"
#include "verification/connection_string.h"
#include "verification/report_file.h"
#include "verification/workbook_data_source.h"

namespace zumt {

VerificationCore::VerificationCore(const EditionProfile& edition, std::string reportPath, Outcomes outcomes)
    : edition_(edition), reportPath_(std::move(reportPath)) {
  auto connection = std::make_unique<WorkbookConnection>(std::string(edition.DataSourceName), outcomes);
  query_ = std::make_unique<WorkbookQuery>(*connection);
  connection_ = std::move(connection);
}

VerificationCore::VerificationCore(const EditionProfile& edition, std::unique_ptr<Connection> connection,
                                   std::unique_ptr<Query> query, std::string reportPath)
    : edition_(edition),
      connection_(std::move(connection)),
      query_(std::move(query)),
      reportPath_(std::move(reportPath)) {}

VerificationCore::~VerificationCore() {
  // The query reads through the connection: drop it first.
  query_.reset();
  connection_.reset();
}

bool VerificationCore::ConnectToForm(const std::string& path) {
  std::exception_ptr dropped;
  return ConnectToForm(path, dropped);
}

bool VerificationCore::ConnectToForm(const std::string& path, std::exception_ptr& error) {
  error = nullptr;
  try {
    // The file name is everything after the last separator; the directory
    // keeps its separator only when it is a root ("/form.xls" -> "/",
    // "C:\form.xls" -> "C:\"), so that the workbook's path below then has
    // two separators in a row.
    const filesystem::PathStyle style = filesystem::NativePathStyle();
    filesystem::PathParts parts = filesystem::SplitPath(path, style);
    FormFileName = std::move(parts.fileName);
    FormDir = filesystem::ShortDirectoryForm(parts.directory);
    // Names may hold ";", "=", "{" and "}": such a path is braced so that it
    // reaches the workbook whole; an ordinary one is written as is.
    const std::string separator(1, filesystem::PreferredSeparator(style));
    FormConnectionString = "DSN=" + std::string(edition_.DataSourceName) +
                           ";DBQ=" + ConnectionAttributeValue(FormDir + separator + FormFileName) +
                           ";DefaultDir=" + ConnectionAttributeValue(FormDir) + ";";
    if (connection_->IsOpen()) connection_->Close();
    connection_->SetConnectionString(FormConnectionString);
    connection_->Open();
    return connection_->IsOpen();
  } catch (...) {
    error = std::current_exception();
    FormConnectionString.clear();
    FormFileName.clear();
    FormDir.clear();
    return false;
  }
}

bool VerificationCore::Form_ID_Check(const std::string& code) const {
  const std::string probe = "#" + code + "#";
  return edition_.AcceptedFormCodes.find(probe) != std::string_view::npos;
}

void VerificationCore::RunQuery(const std::string& sql) {
  if (query_->IsOpen()) query_->Close();
  query_->ClearSql();
  query_->AddSqlLine(sql);
  query_->Open();
}

namespace {

constexpr const char* kAsterisks = "******************************************************************";
constexpr const char* kUnknownDocument = "***      Ошибка №1: Неизвестный документ!!!      ***";
constexpr const char* kNoErrors = "Ошибки в документе не найдены.";

}  // namespace

// The failed-checks query's rows as report lines. When the connection has
// judged the checks, Result tells a failed check from one whose outcome
// could not be computed, and which one that is.
void VerificationCore::ReadChecks(EntryContent& content, bool withChecks) {
  EntryOutcome& outcome = content.outcome;
  Query& q = *query_;
  const RecomputedOutcomes* judged = connection_->Recomputed();
  // The field names are built once, and the wording of every row is read
  // into one buffer.
  static const std::string kName = "Name", kForm = "ID_Form", kSection = "ID_Section", kRule = "ID_Rule",
                           kCheck = "ID_Check", kResult = "Result";
  std::string name;
  while (!q.Eof()) {
    q.ReadFieldText(kName, name);
    AppendReportLine(content.lines, name);
    const UncomputedOutcome* uncomputed = nullptr;
    if (judged) {
      const spreadsheet::Cell verdict = q.FieldValue(kResult).Cell();
      const double index = verdict.number - kFirstUncomputedCheck;
      if (verdict.type == spreadsheet::CellType::Number && index >= 0 &&
          index < static_cast<double>(judged->uncomputed.size()))
        uncomputed = &judged->uncomputed[static_cast<std::size_t>(index)];
    }
    if (uncomputed) {
      ++outcome.uncomputedCount;
      if (withChecks)
        outcome.uncomputedChecks.push_back({q.FieldValue(kForm), q.FieldValue(kSection), q.FieldValue(kRule),
                                            q.FieldValue(kCheck), uncomputed->name, uncomputed->reason});
    } else {
      ++outcome.failedCount;
      if (withChecks)
        outcome.failedChecks.push_back(
            {q.FieldValue(kForm), q.FieldValue(kSection), q.FieldValue(kRule), q.FieldValue(kCheck), name});
    }
    q.Next();
  }
}

EntryContent VerificationCore::ReadEntry(const std::string& FormCode, bool withChecks) {
  EntryContent content;
  const auto add = [&content](std::string_view line) { AppendReportLine(content.lines, line); };
  EntryOutcome& outcome = content.outcome;
  // What recomputing found while the document was identified (Data_Adr),
  // and then with its checks (T_Check).
  const auto noteRecomputed = [&](bool checksRead) {
    const RecomputedOutcomes* found = connection_->IsOpen() ? connection_->Recomputed() : nullptr;
    if (!found) return;
    outcome.recomputed = found->stale;
    if (checksRead && withChecks) outcome.staleChecks = found->staleChecks;
  };
  try {
    noteRecomputed(false);
    outcome.recognised = IsRecognisedFormCode(FormCode);
    if (!outcome.recognised) {
      add(kAsterisks);
      add(kUnknownDocument);
      add(kAsterisks);
      return content;
    }
    Query& q = *query_;
    RunQuery(queries::kCaptions);
    if (!q.IsEmpty()) {
      try {
        q.SetFiltered(false);
        q.SetFilter(queries::kTitleFilter);
        q.SetFiltered(true);
        add(q.FieldText("CaptionInForm"));
        q.SetFiltered(false);
        q.SetFilter(queries::kNameFilter);
        q.SetFiltered(true);
        add(q.FieldText("CaptionInForm"));
        q.SetFiltered(false);
        q.SetFilter("");
      } catch (...) {
        // The next query must see all of its rows.
        try {
          q.SetFiltered(false);
          q.SetFilter("");
        } catch (...) {
        }
        throw;
      }
    }

    RunQuery(queries::kFailedChecks);
    if (q.IsEmpty())
      add(kNoErrors);
    else
      ReadChecks(content, withChecks);
    noteRecomputed(true);
    if (outcome.recomputed) add(kStaleOutcomesLine);
    q.Close();
    q.ClearSql();
  } catch (...) {
    content.error = std::current_exception();
  }
  return content;
}

void VerificationCore::WriteEntry(bool FirstEntry, EntryContent content, EntryOutcome* outcome) {
  if (outcome) *outcome = {};
  zumt::ReportFile report(reportPath_,
                          FirstEntry ? zumt::ReportFile::Mode::Create : zumt::ReportFile::Mode::Append);

  report.AddLine("Файл: " + CurrentFile);
  const std::string date = regional::CurrentDate();  // the date is read first, then the time
  const std::string time = regional::CurrentTime();
  report.AddLine("Дата: " + date + "   " + time);

  if (outcome) *outcome = std::move(content.outcome);
  report.AddLines(content.lines);
  if (content.error) std::rethrow_exception(content.error);

  report.AddLine("Проверка завершена: " + regional::CurrentTime() + ".");
  for (int i = 0; i < 3; ++i) report.AddLine("");
  report.Close();  // the whole entry in one write
}

void VerificationCore::Verification(bool FirstEntry, const std::string& FormCode, EntryOutcome* outcome,
                                    bool withChecks) {
  WriteEntry(FirstEntry, ReadEntry(FormCode, withChecks), outcome);
}

}  // namespace zumt
