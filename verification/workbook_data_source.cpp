#include "verification/workbook_data_source.h"

#include <cctype>
#include <optional>
#include <utility>

#include "platform/text/case_fold.h"
#include "verification/connection_string.h"

namespace zumt {
namespace {

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

class WorkbookConnection::Source : public datasource::TableSource {
 public:
  explicit Source(const spreadsheet::Workbook& workbook) : workbook_(workbook) {}
  spreadsheet::Table ReadTable(std::string_view name) const override { return workbook_.ReadTable(name); }
  spreadsheet::Table ReadTableFor(std::string_view name,
                                  const spreadsheet::ReadOptions& options) const override {
    return workbook_.ReadTable(name, options);
  }

 private:
  const spreadsheet::Workbook& workbook_;
};

WorkbookConnection::WorkbookConnection(std::string dataSourceName)
    : dataSourceName_(std::move(dataSourceName)) {}

WorkbookConnection::~WorkbookConnection() = default;

void WorkbookConnection::SetConnectionString(const std::string& text) { connectionString_ = text; }

void WorkbookConnection::Open() {
  if (IsOpen()) return;
  const std::optional<std::string> dsn = ConnectionAttribute(connectionString_, "DSN");
  if (!dsn || !text::EqualsNoCase(Trim(*dsn), dataSourceName_))
    throw DataError("Data source name not found and no default driver specified");
  const std::optional<std::string> dbq = ConnectionAttribute(connectionString_, "DBQ");
  if (!dbq || dbq->empty()) throw DataError("No workbook is named in the connection string (DBQ)");
  try {
    workbook_ = spreadsheet::Workbook::Open(*dbq);
  } catch (const spreadsheet::SpreadsheetError& e) {
    throw DataError(e.what());
  }
  source_ = std::make_unique<Source>(*workbook_);
}

void WorkbookConnection::Close() {
  source_.reset();
  workbook_.reset();
}

const datasource::TableSource& WorkbookConnection::Tables() const {
  if (!source_) throw DataError("Connection is closed");
  return *source_;
}

WorkbookQuery::WorkbookQuery(const WorkbookConnection& connection) : connection_(connection) {}

void WorkbookQuery::AddSqlLine(const std::string& line) { sql_.push_back(line); }

std::string WorkbookQuery::SqlText() const {
  std::string text;
  for (const std::string& line : sql_) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

void WorkbookQuery::Open() {
  if (open_) return;
  result_ = datasource::Execute(SqlText(), connection_.Tables());
  open_ = true;
  ApplyFilter();
}

void WorkbookQuery::Close() {
  open_ = false;
  result_ = {};
  visible_.clear();
  position_ = 0;
}

bool WorkbookQuery::IsEmpty() const {
  if (!open_) throw DataError("Cannot perform this operation on a closed dataset");
  return visible_.empty();
}

void WorkbookQuery::ApplyFilter() {
  visible_.clear();
  position_ = 0;
  if (!open_) return;
  if (filtered_ && !Trim(filter_).empty()) {
    const datasource::RowFilter filter = datasource::RowFilter::Parse(filter_, result_.columns);
    for (std::size_t i = 0; i < result_.rows.size(); ++i)
      if (filter.Matches(result_.rows[i])) visible_.push_back(i);
  } else {
    for (std::size_t i = 0; i < result_.rows.size(); ++i) visible_.push_back(i);
  }
}

void WorkbookQuery::SetFilter(const std::string& expression) {
  filter_ = expression;
  if (filtered_) ApplyFilter();
}

void WorkbookQuery::SetFiltered(bool on) {
  if (on == filtered_) return;
  filtered_ = on;
  try {
    ApplyFilter();
  } catch (...) {
    // A filter that cannot be parsed leaves filtering off, all rows visible.
    filtered_ = false;
    ApplyFilter();
    throw;
  }
}

std::size_t WorkbookQuery::ColumnIndex(const std::string& name) const {
  if (!open_) throw DataError("Cannot perform this operation on a closed dataset");
  for (std::size_t i = 0; i < result_.columns.size(); ++i)
    if (text::EqualsNoCase(result_.columns[i], name)) return i;
  throw DataError("Field '" + name + "' not found");
}

const spreadsheet::Cell* WorkbookQuery::CurrentCell(std::size_t column) const {
  if (position_ >= visible_.size()) return nullptr;
  const spreadsheet::Row& row = result_.rows[visible_[position_]];
  return column < row.size() ? &row[column] : nullptr;
}

Variant WorkbookQuery::FieldValue(const std::string& name) const {
  const spreadsheet::Cell* cell = CurrentCell(ColumnIndex(name));
  return cell ? Variant(*cell) : Variant();
}

std::string WorkbookQuery::FieldText(const std::string& name) const {
  const spreadsheet::Cell* cell = CurrentCell(ColumnIndex(name));
  return cell ? datasource::CellToText(*cell) : std::string();
}

std::string WorkbookQuery::FieldText(std::size_t position) const {
  if (!open_) throw DataError("Cannot perform this operation on a closed dataset");
  if (position >= result_.columns.size())
    throw DataError("Field index " + std::to_string(position) + " out of range");
  const spreadsheet::Cell* cell = CurrentCell(position);
  return cell ? datasource::CellToText(*cell) : std::string();
}

void WorkbookQuery::Next() {
  if (!open_) throw DataError("Cannot perform this operation on a closed dataset");
  if (position_ < visible_.size()) ++position_;
}

bool WorkbookQuery::Eof() const {
  if (!open_) throw DataError("Cannot perform this operation on a closed dataset");
  return position_ >= visible_.size();
}

}  // namespace zumt
