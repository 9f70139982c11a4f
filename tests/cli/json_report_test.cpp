// The JSON of a run over stand-in workbooks whose formulas are recomputed: each document's outcomes,
// uncomputed and stale checks, and the summary.
#include "cli/json_report.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "verification/expected_report.h"
#include "verification/formula_book.h"
#include "verification/verification_run.h"
#include "environment.h"

namespace zumt {
namespace {

using fake::Bool;
using fake::Error;
using fake::Formula;
using fake::FormulaWithoutResult;
using fake::Num;
using fake::Str;
using fake::Value;
namespace f = fake::formulas;
using Json = nlohmann::ordered_json;

class JsonReportTest : public ::testing::Test {
 protected:
  JsonReportTest() {
    zumt::test::UseCLocale();
    books_["a.xlsx"] = fake::Form({
        {1, "Первая", Formula(f::Number(1), Num(0))},
        {2, "Вторая", FormulaWithoutResult(f::Divide(1, 0))},
        {3, "Третья", Formula(f::Call("WEBSERVICE"), Str(""))},
        {4, "Четвёртая", Formula(f::Text("да"), Bool(true))},
        {5, "Пятая", Formula(f::Divide(1, 4), Str("x"))},
        {6, "Шестая", Formula(f::Number(0), Num(0))},
    });
    books_["b.xlsx"] = fake::Form({{1, "Одна", Formula(f::Number(0), Num(0))}});
  }

  // The JSON of a run over /forms/a.xlsx, /forms/b.xlsx and a missing file.
  Json Render(Outcomes outcomes) {
    const std::string report = dir_ / "Errors.txt";
    const std::unique_ptr<VerificationCore> core = fake::CoreOver(books_, report, outcomes);
    cli::JsonReport json("A", report);
    RunServices services;
    services.DocumentDone = [&json](const DocumentOutcome& done) { json.Add(done, nullptr); };
    RunVerification(*core, CheckedPaths({"/forms/a.xlsx", "/forms/b.xlsx", "/forms/c.xlsx"}), services);
    return Json::parse(json.Render(0.25));
  }

  expect::TempDir dir_{"json-report"};
  fake::Books books_;
};

Json Check(int rule) { return Json{{"form", 1}, {"section", 1}, {"rule", rule}, {"check", 1}}; }

Json With(Json item, std::initializer_list<std::pair<const char*, Json>> more) {
  for (const auto& [key, value] : more) item[key] = value;
  return item;
}

TEST_F(JsonReportTest, RecomputedOutcomesAreListedCheckByCheck) {
  const Json json = Render(Outcomes::Recomputed);
  ASSERT_EQ(json["documents"].size(), 3u);
  const Json want = {
      {"path", "/forms/a.xlsx"},
      {"formCode", "0606024"},
      {"recognised", true},
      {"reason", nullptr},
      {"outcomes", "recomputed"},
      {"failedChecks",
       Json::array({With(Check(1), {{"name", "Первая"}}), With(Check(4), {{"name", "Четвёртая"}}),
                    With(Check(5), {{"name", "Пятая"}})})},
      {"uncomputedChecks",
       Json::array(
           {With(Check(2), {{"name", "Вторая"}, {"reason", "#DIV/0!"}}),
            With(Check(3), {{"name", "Третья"}, {"reason", "функция WEBSERVICE не поддерживается"}})})},
      {"staleChecks",
       Json::array({With(Check(1), {{"stored", 0}, {"recomputed", 1}}),
                    With(Check(2), {{"stored", nullptr}, {"recomputed", {{"error", "#DIV/0!"}}}}),
                    With(Check(4), {{"stored", true}, {"recomputed", "да"}}),
                    With(Check(5), {{"stored", "x"}, {"recomputed", 0.25}})})},
      {"error", nullptr},
  };
  // The dumps compare the order of the keys too.
  EXPECT_EQ(json["documents"][0].dump(), want.dump());
  const Json& clean = json["documents"][1];
  EXPECT_EQ(clean["outcomes"], "stored");
  EXPECT_EQ(clean["failedChecks"], Json::array());
  EXPECT_EQ(clean["uncomputedChecks"], Json::array());
  EXPECT_EQ(clean["staleChecks"], Json::array());
  EXPECT_EQ(json["documents"][2]["outcomes"], "stored");
  EXPECT_EQ(json["summary"].dump(), R"({"documents":3,"withFailedChecks":1,"withUncomputedChecks":1,)"
                                    R"("unknown":1,"recomputed":1,"seconds":0.25})");
}

TEST_F(JsonReportTest, StoredOutcomesListWhatTheFileStores) {
  const Json json = Render(Outcomes::Stored);
  const Json& a = json["documents"][0];
  EXPECT_EQ(a["outcomes"], "stored");
  EXPECT_EQ(a["failedChecks"], Json::array());  // 0, none, "", TRUE, "x": no stored number above 0
  EXPECT_EQ(a["uncomputedChecks"], Json::array());
  EXPECT_EQ(a["staleChecks"], Json::array());
  EXPECT_EQ(json["summary"]["withUncomputedChecks"], 0);
  EXPECT_EQ(json["summary"]["recomputed"], 0);
}

TEST(OutcomeToJson, EveryKindOfValue) {
  const std::pair<std::optional<spreadsheet::Cell>, Json> cases[] = {
      {std::nullopt, nullptr},
      {spreadsheet::Cell{}, nullptr},
      {Num(3), 3},
      {Num(-0.5), -0.5},
      {spreadsheet::Cell{spreadsheet::CellType::Date, 39877.5, {}}, 39877.5},
      {Str("1"), "1"},
      {Bool(false), false},
      {Error(formula::ErrorValue::NA), Json{{"error", "#N/A"}}},
  };
  for (const auto& [value, json] : cases) EXPECT_EQ(cli::OutcomeToJson(value).dump(), json.dump());
}

}  // namespace
}  // namespace zumt
