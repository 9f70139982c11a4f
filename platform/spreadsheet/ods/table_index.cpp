// TableIndex: sheets and named ranges from the pass over content.xml that walks every sheet's rows into its recording.
#include "platform/spreadsheet/ods/table_index.h"

#include "platform/spreadsheet/kit/table_lookup.h"
#include "platform/text/case_fold.h"

namespace zumt::spreadsheet::ods {

void TableIndex::StartElement(const XmlName& xmlName, const XmlAttributes& attrs) {
  const Ns ns = NamespaceOf(xmlName.ns);
  const std::string_view local = xmlName.local;
  const bool opensSheet = depth_.Start(ns, local);
  if (done_) return;
  if (skip_) {
    ++skip_;
    return;
  }
  if (opensSheet) {
    StartSheet(attrs);
    return;
  }
  if (namesLevel_ != 0 && depth_.depth() == namesLevel_ + 1) {
    const bool range = ns == Ns::Table && local == "named-range";
    const bool expression = ns == Ns::Table && local == "named-expression";
    if (range || expression) {
      const char* name = attrs.Get("name", kTableNs);
      const char* text = attrs.Get(range ? "cell-range-address" : "expression", kTableNs);
      const char* base = attrs.Get("base-cell-address", kTableNs);
      if (name && text) names_.push_back({name, sheet_, text, expression, base ? base : ""});
    }
    skip_ = 1;
    return;
  }
  // Down to office:spreadsheet through the document's root and body; the
  // styles, scripts and fonts beside them are passed over.
  const int body = depth_.body();
  if (body == 0) {
    if (ns != Ns::Office || (local != "document-content" && local != "body")) skip_ = 1;
    return;
  }
  if (depth_.depth() == body) {  // office:spreadsheet itself
    bodyContent_ = EventBytes().to;
    return;
  }
  // table:named-expressions, in office:spreadsheet (the workbook's) or
  // directly in a sheet (the sheet's own); the rest of a sheet goes to its
  // walk, every other subtree is passed over.
  const int parent = sheet_ >= 0 ? sheetLevel_ : body;
  if (namesLevel_ == 0 && depth_.depth() == parent + 1 && ns == Ns::Table && local == "named-expressions") {
    namesLevel_ = depth_.depth();
    return;
  }
  if (sheet_ >= 0 && walk_) {
    walk_->Start(ns, local, attrs);
    return;
  }
  skip_ = 1;
}

void TableIndex::StartSheet(const XmlAttributes& attrs) {
  const char* name = attrs.Get("name", kTableNs);
  sheets_.emplace_back(name ? name : "");
  before_.push_back({bodyContent_, EventBytes().from});
  sheet_ = static_cast<long>(sheets_.size()) - 1;
  sheetLevel_ = depth_.depth();
  recordings_.push_back(nullptr);
  if (budget_ == 0) return;  // an earlier sheet outgrew it
  recordings_.back() = std::make_unique<SheetRecording>(textRoom_, budget_);
  walk_ = std::make_unique<TableWalk>(*recordings_.back(), "sheet " + sheets_.back());
}

void TableIndex::EndSheet() {
  sheet_ = -1;
  sheetLevel_ = 0;
  walk_.reset();
  std::unique_ptr<SheetRecording>& recording = recordings_.back();
  if (!recording) return;
  if (recording->Abandoned()) {
    recording.reset();
    budget_ = 0;
  } else {
    recording->Finish();
    budget_ -= recording->Bytes();
  }
}

void TableIndex::EndElement(const XmlName&) {
  const int level = depth_.depth();
  const bool closesBody = depth_.End();
  if (done_) return;
  if (skip_) {
    --skip_;
    return;
  }
  if (closesBody) {
    done_ = true;
  } else if (level == namesLevel_) {
    namesLevel_ = 0;
  } else if (level == sheetLevel_) {
    EndSheet();
  } else if (walk_) {
    walk_->End();
  }
}

std::optional<NamedArea> TableIndex::Resolve(const Name& n) const {
  if (n.name.empty()) return std::nullopt;
  std::optional<SheetArea> area = n.expression ? ParseRangeExpression(n.range) : ParseCellRange(n.range);
  if (!area) return std::nullopt;
  // A range without a sheet is on the sheet of the name's base cell, or
  // else on the sheet the name belongs to.
  if (area->sheet.empty()) {
    if (const std::optional<SheetArea> base = ParseCellRange(n.base); base && !base->sheet.empty()) {
      area->sheet = base->sheet;
    } else if (n.scope >= 0) {
      area->sheet = sheets_[static_cast<std::size_t>(n.scope)];
    } else {
      return std::nullopt;
    }
  }
  // Sheet names are unique ignoring case; the exact spelling is tried first.
  std::size_t sheet = sheets_.size();
  for (std::size_t i = 0; i < sheets_.size() && sheet == sheets_.size(); ++i) {
    if (sheets_[i] == area->sheet) sheet = i;
  }
  const std::string folded = text::FoldCase(area->sheet);
  for (std::size_t i = 0; i < sheets_.size() && sheet == sheets_.size(); ++i) {
    if (text::FoldCase(sheets_[i]) == folded) sheet = i;
  }
  if (sheet == sheets_.size()) return std::nullopt;
  return NamedArea{n.name, sheet, area->area};
}

std::vector<NamedArea> TableIndex::Tables() const {
  TableList<NamedArea> tables;
  for (ScopedArea& a : Areas()) tables.Add(std::move(a.area), a.scope < 0);
  return std::move(tables).Take();
}

std::vector<ScopedArea> TableIndex::Areas() const {
  std::vector<ScopedArea> out;
  for (const Name& n : names_) {
    if (std::optional<NamedArea> a = Resolve(n)) out.push_back({std::move(*a), n.scope});
  }
  return out;
}

}  // namespace zumt::spreadsheet::ods
