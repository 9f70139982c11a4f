// Verification: one entry of the report for the document in CurrentFile.
#include <string_view>

#include "platform/regional/regional.h"
#include "verification/report_file.h"
#include "verification/verification_core.h"

namespace zumt {
namespace {

constexpr const char* kAsterisks = "******************************************************************";
constexpr const char* kUnknownDocument = "***      Ошибка №1: Неизвестный документ!!!      ***";
constexpr const char* kNoErrors = "Ошибки в документе не найдены.";

}  // namespace

void VerificationCore::Verification(bool FirstEntry, const std::string& FormCode, EntryOutcome* outcome,
                                    bool withKeys) {
  if (outcome) *outcome = {};
  zumt::ReportFile report(reportPath_,
                          FirstEntry ? zumt::ReportFile::Mode::Create : zumt::ReportFile::Mode::Append);

  report.AddLine("Файл: " + CurrentFile);
  const std::string date = regional::CurrentDate();  // the date is read first, then the time
  const std::string time = regional::CurrentTime();
  report.AddLine("Дата: " + date + "   " + time);

  // Every accepted code is seven characters beginning with "0", so it sorts
  // after "0"; the empty code (unreadable document) and "0" (a code outside
  // the edition's list) do not. std::string compares bytes as unsigned.
  const bool recognised = std::string_view(FormCode) > std::string_view("0");
  if (outcome) outcome->recognised = recognised;
  if (recognised) {
    Query& q = *query_;
    RunQuery(queries::kCaptions);
    if (!q.IsEmpty()) {
      try {
        q.SetFiltered(false);
        q.SetFilter(queries::kTitleFilter);
        q.SetFiltered(true);
        report.AddLine(q.FieldText("CaptionInForm"));
        q.SetFiltered(false);
        q.SetFilter(queries::kNameFilter);
        q.SetFiltered(true);
        report.AddLine(q.FieldText("CaptionInForm"));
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
    if (q.IsEmpty()) {
      report.AddLine(kNoErrors);
    } else {
      while (!q.Eof()) {
        std::string name = q.FieldText("Name");
        report.AddLine(name);
        if (outcome && withKeys) {
          outcome->failedChecks.push_back({q.FieldValue("ID_Form"), q.FieldValue("ID_Section"),
                                           q.FieldValue("ID_Rule"), q.FieldValue("ID_Check"),
                                           std::move(name)});
        } else if (outcome) {
          outcome->failedChecks.push_back({{}, {}, {}, {}, std::move(name)});
        }
        q.Next();
      }
    }
    q.Close();
    q.ClearSql();
  } else {
    report.AddLine(kAsterisks);
    report.AddLine(kUnknownDocument);
    report.AddLine(kAsterisks);
  }

  report.AddLine("Проверка завершена: " + regional::CurrentTime() + ".");
  for (int i = 0; i < 3; ++i) report.AddLine("");
  report.Close();  // the whole entry in one write
}

}  // namespace zumt
