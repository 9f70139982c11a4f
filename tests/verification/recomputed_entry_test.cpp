// Report entries made from recomputed formulas: which checks fail, which cannot be computed, the
// stale-results line, and the stored outcomes trusted on request.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "verification/expected_report.h"
#include "verification/formula_book.h"
#include "verification/verification_run.h"
#include "environment.h"

namespace zumt {
namespace {

using expect::ReadReport;
using expect::RecognisedEntry;
using expect::UnknownEntry;
using fake::Bool;
using fake::Check;
using fake::Error;
using fake::Formula;
using fake::FormulaWithoutResult;
using fake::Num;
using fake::Str;
using fake::Value;
namespace f = fake::formulas;
using formula::ErrorValue;

const std::string kStale = kStaleOutcomesLine;
const std::string kTitle = "Отчёт за 2009 год", kOrganisation = "Организация: ООО «Ромашка»";

std::string NotComputed(const std::string& name, const std::string& why) {
  return name + " — результат не вычислен (" + why + ")";
}

class RecomputedEntryTest : public ::testing::Test {
 protected:
  void SetUp() override { zumt::test::UseCLocale(); }

  // The run over `paths` (files of books_), with what it told its observer.
  RunSummary Run(const std::vector<std::string>& paths, Outcomes outcomes = Outcomes::Recomputed,
                 unsigned readers = 1) {
    done_.clear();
    const std::unique_ptr<VerificationCore> core = fake::CoreOver(books_, report(), outcomes);
    RunServices services;
    services.DocumentDone = [this](const DocumentOutcome& d) { done_.push_back(d); };
    services.readers = readers;
    services.NewReader = [this, outcomes] { return fake::CoreOver(books_, report(), outcomes); };
    return RunVerification(*core, CheckedPaths(paths), services);
  }
  std::string report() const { return dir_ / "Errors.txt"; }

  expect::TempDir dir_{"recomputed-entry"};
  fake::Books books_;
  std::vector<DocumentOutcome> done_;
};

// One check per form: the lines its entry shows between the captions and
// the closing line.
TEST_F(RecomputedEntryTest, EachOutcomeGivesItsLines) {
  const std::string kPasses = "Ошибки в документе не найдены.";
  const std::string c = "Проверка";
  const struct {
    const char* what;
    fake::Outcome result;
    std::vector<std::string> lines;
  } cases[] = {
      // Values as the file holds them: numbers above 0, TRUE and texts that
      // are no number of 0 or below fail.
      {"number above 0", Value(Num(2)), {c}},
      {"fraction above 0", Value(Num(0.5)), {c}},
      {"zero", Value(Num(0)), {kPasses}},
      {"negative", Value(Num(-1)), {kPasses}},
      {"TRUE", Value(Bool(true)), {c}},
      {"FALSE", Value(Bool(false)), {kPasses}},
      {"blank", Value(fake::Cell{}), {kPasses}},
      {"empty text", Value(Str("")), {kPasses}},
      {"text 1", Value(Str("1")), {c}},
      {"a word", Value(Str("ошибка")), {c}},
      {"text -1", Value(Str("-1")), {kPasses}},
      {"regional decimal comma above 0", Value(Str("0,5")), {c}},
      {"regional decimal comma below 0", Value(Str("-0,5")), {kPasses}},
      {"decimal point above 0", Value(Str("0.5")), {c}},
      {"decimal point below 0", Value(Str("-0.5")), {kPasses}},
      {"zero between blanks", Value(Str(" 0 ")), {kPasses}},
      {"an error value", Value(Error(ErrorValue::NA)), {NotComputed(c, "#N/A")}},
      // Formulas whose stored result is what they give: as the file says.
      {"formula as stored", Formula(f::Reference("Данные", 0, 0), Num(5)), {c}},
      {"error as stored", Formula(f::Divide(1, 0), Error(ErrorValue::Div0)), {NotComputed(c, "#DIV/0!")}},
      // Stale or missing results: the recomputed value, and the line.
      {"error not stored", FormulaWithoutResult(f::Divide(1, 0)), {NotComputed(c, "#DIV/0!"), kStale}},
      {"stale 0", Formula(f::Number(1), Num(0)), {c, kStale}},
      {"stale failure", Formula(f::Reference("Данные", 1, 0), Num(3)), {kPasses, kStale}},
      {"empty text stored for TRUE", Formula(f::Boolean(true), Str("")), {c, kStale}},
      {"no result stored", FormulaWithoutResult(f::Text("1")), {c, kStale}},
      // Formulas that cannot be computed: a usable stored result stands...
      {"unknown function, 1 stored", Formula(f::Call("WEBSERVICE"), Num(1)), {c}},
      {"unknown function, 0 stored", Formula(f::Call("WEBSERVICE"), Num(0)), {kPasses}},
      // ... and without one the check is listed with the reason.
      {"unknown function, nothing stored",
       FormulaWithoutResult(f::Call("WEBSERVICE")),
       {NotComputed(c, "функция WEBSERVICE не поддерживается")}},
      {"unknown function, empty text stored",
       Formula(f::Call("WEBSERVICE"), Str("")),
       {NotComputed(c, "функция WEBSERVICE не поддерживается")}},
      {"unknown function, error stored",
       Formula(f::Call("WEBSERVICE"), Error(ErrorValue::Value)),
       {NotComputed(c, "функция WEBSERVICE не поддерживается")}},
      {"circle", FormulaWithoutResult(f::Reference("", 10, 5)), {NotComputed(c, "циклическая ссылка")}},
      {"damaged sheet",
       FormulaWithoutResult(f::Reference("Битый", 0, 0)),
       {NotComputed(c, "лист «Битый» повреждён: record cut short at offset 0x1F4")}},
      {"external reference",
       FormulaWithoutResult(f::Uncomputable("external reference")),
       {NotComputed(c, "ссылка на другую книгу")}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    books_["form.xlsx"] = fake::Form({{1, c, k.result}});
    const RunSummary summary = Run({"/forms/form.xlsx"});
    std::vector<std::string> body = {kTitle, kOrganisation};
    body.insert(body.end(), k.lines.begin(), k.lines.end());
    EXPECT_EQ(ReadReport(report()), RecognisedEntry("/forms/form.xlsx", body));
    const bool uncomputed = k.lines[0].find("не вычислен") != std::string::npos;
    const bool failed = !uncomputed && k.lines[0] == c;
    ASSERT_EQ(done_.size(), 1u);
    EXPECT_EQ(done_[0].entry.failedCount, failed ? 1u : 0u);
    EXPECT_EQ(done_[0].entry.uncomputedCount, uncomputed ? 1u : 0u);
    EXPECT_EQ(done_[0].entry.recomputed, k.lines.back() == kStale);
    EXPECT_EQ(summary.withFailedChecks, failed ? 1 : 0);
    EXPECT_EQ(summary.withUncomputedChecks, uncomputed ? 1 : 0);
    EXPECT_EQ(summary.recomputed, k.lines.back() == kStale ? 1 : 0);
  }
}

// Failed and uncomputed checks share the key order; the observer hears each
// kind apart, with the wording as the form holds it, and every stale check.
TEST_F(RecomputedEntryTest, UncomputedChecksStandAmongTheFailedInKeyOrder) {
  books_["form.xlsx"] = fake::Form({
      {3, "Третья", Formula(f::Number(1), Num(0))},
      {1, "Первая", FormulaWithoutResult(f::Call("WEBSERVICE"))},
      {2, "Вторая", Formula(f::Number(0), Bool(true))},
      {4, "Четвёртая", Formula(f::Divide(5, 0), Error(ErrorValue::Div0))},
      {5, "Пятая", Value(Num(1))},
  });
  const RunSummary summary = Run({"/forms/form.xlsx"});
  EXPECT_EQ(
      ReadReport(report()),
      RecognisedEntry("/forms/form.xlsx",
                      {kTitle, kOrganisation, NotComputed("Первая", "функция WEBSERVICE не поддерживается"),
                       "Третья", NotComputed("Четвёртая", "#DIV/0!"), "Пятая", kStale}));
  ASSERT_EQ(done_.size(), 1u);
  const EntryOutcome& entry = done_[0].entry;
  ASSERT_EQ(entry.failedChecks.size(), 2u);
  EXPECT_EQ(entry.failedChecks[0].name, "Третья");
  EXPECT_EQ(entry.failedChecks[0].rule.Cell().number, 3);
  EXPECT_EQ(entry.failedChecks[1].name, "Пятая");
  ASSERT_EQ(entry.uncomputedChecks.size(), 2u);
  EXPECT_EQ(entry.uncomputedChecks[0].name, "Первая");
  EXPECT_EQ(entry.uncomputedChecks[0].rule.Cell().number, 1);
  EXPECT_EQ(entry.uncomputedChecks[0].reason, "функция WEBSERVICE не поддерживается");
  EXPECT_EQ(entry.uncomputedChecks[1].name, "Четвёртая");
  EXPECT_EQ(entry.uncomputedChecks[1].reason, "#DIV/0!");
  EXPECT_EQ(entry.failedCount, 2u);
  EXPECT_EQ(entry.uncomputedCount, 2u);
  // Stale: the third (0 stored, 1 recomputed) and the second (TRUE stored, 0).
  ASSERT_EQ(entry.staleChecks.size(), 2u);
  EXPECT_EQ(entry.staleChecks[0].rule.Cell().number, 3);
  ASSERT_TRUE(entry.staleChecks[0].stored);
  EXPECT_EQ(entry.staleChecks[0].stored->number, 0);
  EXPECT_EQ(entry.staleChecks[0].recomputed.number, 1);
  EXPECT_EQ(entry.staleChecks[1].rule.Cell().number, 2);
  EXPECT_EQ(entry.staleChecks[1].stored->type, fake::CellType::Boolean);
  EXPECT_EQ(entry.staleChecks[1].recomputed.type, fake::CellType::Number);
  EXPECT_EQ(summary.withFailedChecks, 1);
  EXPECT_EQ(summary.withUncomputedChecks, 1);
}

// A workbook saved with automatic calculation off, or asking to be
// recalculated on loading, says its stored results may be out of date: an
// uncomputable check's stored 0 then does not pass it.
TEST_F(RecomputedEntryTest, AWorkbookThatDistrustsItsResultsLeavesNoStoredResultUsable) {
  const struct {
    bool manual, recalcOnLoad;
    std::string line;
  } cases[] = {
      {false, false, "Ошибки в документе не найдены."},
      {true, false, NotComputed("Проверка", "функция WEBSERVICE не поддерживается")},
      {false, true, NotComputed("Проверка", "функция WEBSERVICE не поддерживается")},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.manual << k.recalcOnLoad);
    fake::FormulaBook book = fake::Form({{1, "Проверка", Formula(f::Call("WEBSERVICE"), Num(0))}});
    book.calculation = {k.manual, k.recalcOnLoad};
    books_["form.xlsx"] = book;
    Run({"/forms/form.xlsx"});
    EXPECT_EQ(ReadReport(report()), RecognisedEntry("/forms/form.xlsx", {kTitle, kOrganisation, k.line}));
  }
}

// The form code and the captions come from recomputed values of Data_Adr,
// and a stale value there brings the line too.
TEST_F(RecomputedEntryTest, FormCodeAndCaptionsAreRecomputed) {
  const std::vector<Check> clean = {{1, "Проверка", Value(Num(0))}};
  books_["code.xlsx"] = fake::Form(clean, FormulaWithoutResult(f::Text("0606024")));
  books_["year.xlsx"] =
      fake::Form(clean, Value(Str("0606024")), Formula(f::Text("2010 год"), Str("2009 год")));
  books_["kept.xlsx"] = fake::Form(clean, Formula(f::Call("WEBSERVICE"), Str("0606024")));
  books_["foreign.xlsx"] = fake::Form(clean, Formula(f::Text("0999999"), Str("0606024")));
  const RunSummary summary = Run({"/f/code.xlsx", "/f/year.xlsx", "/f/kept.xlsx", "/f/foreign.xlsx"});
  const std::string none = "Ошибки в документе не найдены.";
  EXPECT_EQ(ReadReport(report()),
            RecognisedEntry("/f/code.xlsx", {kTitle, kOrganisation, none, kStale}) +
                RecognisedEntry("/f/year.xlsx", {"Отчёт за 2010 год", kOrganisation, none, kStale}) +
                RecognisedEntry("/f/kept.xlsx", {kTitle, kOrganisation, none}) +
                UnknownEntry("/f/foreign.xlsx"));
  ASSERT_EQ(done_.size(), 4u);
  EXPECT_EQ(done_[3].formCode, "0");
  EXPECT_TRUE(done_[3].entry.recomputed);  // the unknown entry keeps its layout
  EXPECT_EQ(summary.recomputed, 3);
}

// Outcomes::Stored reads what the file stores and judges as before: only a
// stored number above 0 fails, whatever the formulas give.
TEST_F(RecomputedEntryTest, StoredOutcomesGiveTheEntryOfTheStoredValues) {
  books_["form.xlsx"] = fake::Form(
      {
          {1, "Число", Value(Num(2))},
          {2, "Устаревшая", Formula(f::Number(1), Num(0))},
          {3, "Текст", Value(Str("1"))},
          {4, "Истина", Value(Bool(true))},
          {5, "Ошибка", Formula(f::Divide(1, 0), Error(ErrorValue::Div0))},
          {6, "Без функции", FormulaWithoutResult(f::Call("WEBSERVICE"))},
      },
      Value(Str("0606024")), Formula(f::Text("2010 год"), Str("2009 год")));
  const RunSummary summary = Run({"/forms/form.xlsx"}, Outcomes::Stored);
  EXPECT_EQ(ReadReport(report()), RecognisedEntry("/forms/form.xlsx", {kTitle, kOrganisation, "Число"}));
  ASSERT_EQ(done_.size(), 1u);
  EXPECT_FALSE(done_[0].entry.recomputed);
  EXPECT_EQ(done_[0].entry.uncomputedCount, 0u);
  EXPECT_TRUE(done_[0].entry.staleChecks.empty());
  EXPECT_EQ(summary.withUncomputedChecks, 0);

  Run({"/forms/form.xlsx"});
  EXPECT_EQ(ReadReport(report()),
            RecognisedEntry("/forms/form.xlsx",
                            {"Отчёт за 2010 год", kOrganisation, "Число", "Устаревшая", "Текст", "Истина",
                             NotComputed("Ошибка", "#DIV/0!"),
                             NotComputed("Без функции", "функция WEBSERVICE не поддерживается"), kStale}));
}

// A reader that keeps no formulas recomputes nothing: the stored values are
// judged by the same rule, and nothing is said to be stale.
TEST_F(RecomputedEntryTest, AReaderWithoutFormulasIsJudgedOnItsStoredValues) {
  fake::FormulaBook book = fake::Form({
      {1, "Истина", Formula(f::Boolean(false), Bool(true))},
      {2, "Устаревшая", Formula(f::Number(1), Num(0))},
      {3, "Ошибка", Value(Error(ErrorValue::Ref))},
  });
  book.givesSheets = false;
  books_["form.xls"] = book;
  Run({"/forms/form.xls"});
  EXPECT_EQ(ReadReport(report()), RecognisedEntry("/forms/form.xls", {kTitle, kOrganisation, "Истина",
                                                                      NotComputed("Ошибка", "#REF!")}));
  ASSERT_EQ(done_.size(), 1u);
  EXPECT_FALSE(done_[0].entry.recomputed);
}

// Documents read ahead by further threads give the same report and tell
// the observer the same, each with a recomputation of its own.
TEST_F(RecomputedEntryTest, ReadingAheadChangesNothing) {
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "form" + std::to_string(i) + ".xlsx";
    books_[name] = fake::Form({
        {1, "Первая", i % 2 ? Formula(f::Number(1), Num(0)) : Value(Num(0))},
        {2, "Вторая", i % 3 ? FormulaWithoutResult(f::Call("WEBSERVICE")) : Value(Num(1))},
    });
    paths.push_back("/forms/" + name);
  }
  Run(paths, Outcomes::Recomputed, 1);
  const std::string one = ReadReport(report());
  const std::vector<DocumentOutcome> alone = done_;
  Run(paths, Outcomes::Recomputed, 4);
  EXPECT_EQ(ReadReport(report()), one);
  ASSERT_EQ(done_.size(), alone.size());
  for (std::size_t i = 0; i < alone.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(done_[i].entry.failedCount, alone[i].entry.failedCount);
    EXPECT_EQ(done_[i].entry.uncomputedCount, alone[i].entry.uncomputedCount);
    EXPECT_EQ(done_[i].entry.staleChecks.size(), alone[i].entry.staleChecks.size());
    EXPECT_EQ(done_[i].entry.recomputed, alone[i].entry.recomputed);
  }
  EXPECT_NE(one.find(expect::Cp1251(kStale)), std::string::npos);
}

}  // namespace
}  // namespace zumt
