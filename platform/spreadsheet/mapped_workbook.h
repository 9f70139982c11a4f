// MappedWorkbook: a workbook read from a mapped file, each read failing when the file changed meanwhile.
#pragma once

#include <memory>

#include "platform/spreadsheet/kit/mapped_file.h"
#include "platform/spreadsheet/workbook.h"

namespace zumt::spreadsheet {

// Runs one read of a mapped file, then fails when the file changed meanwhile.
template <typename Read>
auto ReadChecked(const MappedFile& file, Read&& read) {
  try {
    auto result = read();
    file.ThrowIfChanged();
    return result;
  } catch (const SpreadsheetError&) {
    file.ThrowIfChanged();
    throw;
  }
}

// A workbook read from a mapped file: whatever each call read, the call
// fails when the file shrank while it was mapped (its lost pages then read
// as zeros), so that nothing read from a vanishing file passes for its
// content, be it a table, a text decoded later or the error the zeros caused.
class MappedWorkbook final : public Workbook {
 public:
  MappedWorkbook(std::unique_ptr<Workbook> inner, std::shared_ptr<const MappedFile> file)
      : inner_(std::move(inner)), file_(std::move(file)) {}

  std::vector<std::string> TableNames() const override;
  using Workbook::ReadTable;
  Table ReadTable(std::string_view name, const ReadOptions& options) const override;
  WorkbookFormat Format() const override { return inner_->Format(); }
  std::vector<std::string> SheetNames() const override;
  SheetCells ReadSheetCells(std::size_t sheet) const override;
  std::optional<NamedArea> FindArea(std::string_view name, std::size_t fromSheet) const override;
  CalculationState Calculation() const override { return inner_->Calculation(); }
  void ForgoSheetCells() override { inner_->ForgoSheetCells(); }

 private:
  std::unique_ptr<Workbook> inner_;
  std::shared_ptr<const MappedFile> file_;
};

}  // namespace zumt::spreadsheet
