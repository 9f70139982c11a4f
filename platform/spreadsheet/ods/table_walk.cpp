// TableWalk: rows, row groups and cells of one sheet with their repeats counted, each cell decoded by CellContent.
#include "platform/spreadsheet/ods/table_walk.h"

#include "platform/spreadsheet/ods/values.h"

namespace zumt::spreadsheet::ods {

namespace {

std::uint64_t Repeat(const XmlAttributes& attrs, const char* local) {
  const std::uint64_t n = ParseCount(attrs.Get(local, kTableNs), 1);
  return n == 0 ? 1 : n;
}

}  // namespace

void TableWalk::StartOutsideCell(Ns ns, std::string_view local, const XmlAttributes& attrs) {
  if (inRow_) {
    if (ns == Ns::Table && (local == "table-cell" || local == "covered-table-cell")) {
      StartCell(local[0] == 'c', attrs);
    } else {
      skip_ = 1;
    }
  } else if (ns == Ns::Table && local == "table-row") {
    StartRow(attrs);
  } else if (ns == Ns::Table &&
             (local == "table-header-rows" || local == "table-rows" || local == "table-row-group")) {
    // Groups of rows: their rows count in sheet order like any other.
  } else {
    skip_ = 1;  // columns, shapes, forms, the sheet's own names ...
  }
}

void TableWalk::EndCell() {
  inCell_ = false;
  end_.textBytes = content_.TextBytes();
  end_.value = content_.Value();
  end_.hasResult = content_.HasResult();
  visitor_.EndCell(end_);
  content_.Recycle(end_.value.text);
  col_ += cellRepeat_;
}

bool TableWalk::EndRow() {
  inRow_ = false;
  visitor_.EndRow();
  row_ += rowRepeat_;
  return visitor_.Done();
}

void TableWalk::StartRow(const XmlAttributes& attrs) {
  const std::uint64_t repeat = Repeat(attrs, "number-rows-repeated");
  if (!visitor_.StartRow(row_, repeat)) {
    row_ += repeat;
    skip_ = 1;
    return;
  }
  inRow_ = true;
  rowRepeat_ = repeat;
  col_ = 0;
}

void TableWalk::StartCell(bool covered, const XmlAttributes& xmlAttrs) {
  const CellAttributes attrs = CellAttributes::Of(xmlAttrs);
  const std::uint64_t count = ParseCount(attrs.repeat, 1);
  const std::uint64_t repeat = count == 0 ? 1 : count;
  const CellStart start{covered, attrs.valueType, attrs.formula};
  const Read read = visitor_.StartCell(col_, repeat, start);
  if (read == Read::Skip) {
    col_ += repeat;
    skip_ = 1;
    return;
  }
  inCell_ = true;
  cellRepeat_ = repeat;
  const bool text = read != Read::Presence;
  content_.Begin(attrs, text, text ? visitor_.TextRoom() : 0, read != Read::Keep);
}

}  // namespace zumt::spreadsheet::ods
