// RecomputedTables: the formulas of an open form's Data_Adr and T_Check recomputed, and each check of T_Check
// judged.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/recomputation.h"
#include "platform/spreadsheet/table.h"
#include "platform/spreadsheet/workbook.h"
#include "verification/recomputed_outcomes.h"

namespace zumt {

// What the queries of one open workbook see instead of the values its file
// stores: each formula cell of Data_Adr and T_Check with the value its
// formula gives (an uncomputable one keeps the stored value), and in
// T_Check's Result the verdict on each check (kCheckPasses, kCheckFails,
// or kFirstUncomputedCheck and up), an uncomputed check's Name followed by
// " — результат не вычислен (" + why + ")". A check is uncomputed when its
// outcome is an error value, or when its formula cannot be computed and
// the file holds no usable result for it: none, an error, an empty text,
// or any result of a workbook saved with automatic calculation off or
// asking to be recalculated on loading.
class RecomputedTables {
 public:
  // `workbook` must outlive this object.
  explicit RecomputedTables(const spreadsheet::Workbook& workbook);
  ~RecomputedTables();
  RecomputedTables(const RecomputedTables&) = delete;
  RecomputedTables& operator=(const RecomputedTables&) = delete;

  // The table behind `name` as the workbook's ReadTable reads it, and
  // recomputed when it is Data_Adr or T_Check (then read from the cells of
  // its sheet that the recomputation reads); each of the two is to be read
  // once. Throws SpreadsheetError.
  spreadsheet::Table ReadTable(std::string_view name, const spreadsheet::ReadOptions& options);
  const RecomputedOutcomes& Outcomes() const { return outcomes_; }

 private:
  class Sheets;
  void JudgeChecks(spreadsheet::Table& table, const std::vector<spreadsheet::RecomputedCell>& formulas);
  std::string WhyNotComputed(const std::string& reason) const;

  const spreadsheet::Workbook& workbook_;
  std::unique_ptr<Sheets> sheets_;  // made with the recomputation, when a table is first handed over
  std::unique_ptr<spreadsheet::Recomputation> recomputation_;
  RecomputedOutcomes outcomes_;
};

}  // namespace zumt
