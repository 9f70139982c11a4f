// WorkbookConnection and WorkbookQuery over the query engine; errors translated to DataError here.
#include "verification/workbook_data_source.h"

#include <cctype>
#include <optional>
#include <utility>

#include "platform/text/case_fold.h"
#include "verification/connection_string.h"
#include "verification/recomputed_tables.h"

namespace zumt {
namespace {

// The refusal of a closed query, out of line: the checks before every row
// step and field read stay a compare and a branch.
[[noreturn]] [[gnu::noinline, gnu::cold]] void ThrowClosedDataset() {
  throw DataError("Набор данных закрыт", DataErrorKind::Closed);
}

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// The reader's failure in Russian, by its kind; the reader's own (English)
// words follow where they say where or what (a damaged file's offset, the
// format met). `table` names the table being read, if one was.
std::string ReaderMessage(const spreadsheet::SpreadsheetError& e, std::string_view table) {
  using spreadsheet::ErrorKind;
  const std::string detail = e.what();
  switch (e.Kind()) {
    case ErrorKind::Damaged:
      break;
    case ErrorKind::Missing:
      return "Файл не найден";
    case ErrorKind::Unreadable:
      return "Файл не удаётся прочитать: " + detail;
    case ErrorKind::Changed:
      return "Файл изменён другой программой во время чтения";
    case ErrorKind::NotAWorkbook:
      return "Файл не является книгой электронной таблицы";
    case ErrorKind::OldFormat:
      return "Книга сохранена в устаревшем формате, который не читается: " + detail;
    case ErrorKind::UnsupportedFormat:
      return "Формат книги не поддерживается: " + detail;
    case ErrorKind::Password:
      return "Книга зашифрована паролем";
    case ErrorKind::TableMissing:
      return table.empty() ? "В книге нет нужной таблицы: " + detail
                           : "В книге нет таблицы " + std::string(table);
    case ErrorKind::TooLarge:
      return "Таблица больше, чем допускает размер книги: " + detail;
  }
  return "Файл повреждён: " + detail;
}

DataError FromReader(const spreadsheet::SpreadsheetError& e, std::string_view table = {}) {
  return DataError(ReaderMessage(e, table), e.Kind(), e.what());
}

// Runs `f`, turning the query engine's and the reader's errors into the
// data-access contract's DataError (the engine's message, and the reader's
// kind of failure with its own words, kept): with the table source below,
// the one place where errors of the layers below are translated.
template <class F>
auto Translated(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const datasource::SqlError& e) {
    throw DataError(e.what(), DataErrorKind::Query);
  } catch (const spreadsheet::SpreadsheetError& e) {
    throw FromReader(e);
  }
}

}  // namespace

// The workbook as the engine's table source, each table recomputed as it
// is read when `recomputed` is given; a table that cannot be read fails with
// a DataError that names it.
class WorkbookConnection::Source : public datasource::TableSource {
 public:
  Source(const spreadsheet::Workbook& workbook, RecomputedTables* recomputed)
      : workbook_(workbook), recomputed_(recomputed) {}
  spreadsheet::Table ReadTable(std::string_view name) const override {
    return ReadTableFor(name, spreadsheet::ReadOptions{});
  }
  spreadsheet::Table ReadTableFor(std::string_view name,
                                  const spreadsheet::ReadOptions& options) const override {
    try {
      return recomputed_ ? recomputed_->ReadTable(name, options) : workbook_.ReadTable(name, options);
    } catch (const spreadsheet::SpreadsheetError& e) {
      throw FromReader(e, name);
    }
  }

 private:
  const spreadsheet::Workbook& workbook_;
  RecomputedTables* recomputed_;
};

WorkbookConnection::WorkbookConnection(std::string dataSourceName, Outcomes outcomes, WorkbookOpener opener)
    : dataSourceName_(std::move(dataSourceName)), outcomes_(outcomes), opener_(std::move(opener)) {}

WorkbookConnection::~WorkbookConnection() = default;

void WorkbookConnection::SetConnectionString(const std::string& text) { connectionString_ = text; }

void WorkbookConnection::Open() {
  if (IsOpen()) return;
  const std::optional<std::string> dsn = ConnectionAttribute(connectionString_, "DSN");
  if (!dsn || !text::EqualsNoCase(Trim(*dsn), dataSourceName_))
    throw DataError("Источник данных не найден, и драйвер по умолчанию не задан", DataErrorKind::DataSource);
  const std::optional<std::string> dbq = ConnectionAttribute(connectionString_, "DBQ");
  if (!dbq || dbq->empty())
    throw DataError("В строке подключения не названа книга (DBQ)", DataErrorKind::DataSource);
  workbook_ = Translated([&] { return opener_ ? opener_(*dbq) : spreadsheet::Workbook::Open(*dbq); });
  if (outcomes_ == Outcomes::Recomputed) {
    recomputed_ = std::make_unique<RecomputedTables>(*workbook_);
  } else {
    workbook_->ForgoSheetCells();  // only tables are read
  }
  source_ = std::make_unique<Source>(*workbook_, recomputed_.get());
  kept_ = std::make_unique<datasource::TableCache>(*source_);
}

void WorkbookConnection::Close() {
  // The kept tables and the recomputation refer to the workbook: they go first.
  kept_.reset();
  source_.reset();
  recomputed_.reset();
  workbook_.reset();
}

const RecomputedOutcomes* WorkbookConnection::Recomputed() const {
  return recomputed_ ? &recomputed_->Outcomes() : nullptr;
}

const datasource::TableSource& WorkbookConnection::Tables() const {
  if (!kept_) throw DataError("Подключение закрыто", DataErrorKind::Closed);
  return *kept_;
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
  result_ = Translated([&] { return datasource::Execute(SqlText(), connection_.Tables()); });
  named_.clear();
  text_.reset();
  open_ = true;
  ApplyFilter();
}

void WorkbookQuery::Close() {
  open_ = false;
  result_ = {};
  named_.clear();
  text_.reset();
  visible_.clear();
  position_ = 0;
}

bool WorkbookQuery::IsEmpty() const {
  if (!open_) ThrowClosedDataset();
  return visible_.empty();
}

void WorkbookQuery::ApplyFilter() {
  visible_.clear();
  position_ = 0;
  if (!open_) return;
  if (filtered_ && !Trim(filter_).empty()) {
    const datasource::RowFilter filter =
        Translated([&] { return datasource::RowFilter::Parse(filter_, result_.columns); });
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
  if (!open_) ThrowClosedDataset();
  for (const auto& [known, index] : named_)
    if (known == name) return index;
  for (std::size_t i = 0; i < result_.columns.size(); ++i) {
    if (text::EqualsNoCase(result_.columns[i], name)) {
      named_.emplace_back(name, i);
      return i;
    }
  }
  throw DataError("Поле «" + name + "» не найдено", DataErrorKind::Field);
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

std::string WorkbookQuery::CellText(const spreadsheet::Cell* cell) const {
  if (!cell) return {};
  if (!text_) text_.emplace();
  return datasource::CellToText(*cell, *text_);
}

std::string WorkbookQuery::FieldText(const std::string& name) const {
  return CellText(CurrentCell(ColumnIndex(name)));
}

std::string WorkbookQuery::FieldText(std::size_t position) const {
  if (!open_) ThrowClosedDataset();
  if (position >= result_.columns.size())
    throw DataError("Поля с номером " + std::to_string(position) + " нет", DataErrorKind::Field);
  return CellText(CurrentCell(position));
}

void WorkbookQuery::ReadFieldText(const std::string& name, std::string& out) const {
  const spreadsheet::Cell* cell = CurrentCell(ColumnIndex(name));
  // A text is copied into the caller's buffer, whose capacity a loop over
  // many rows reuses; other values are formatted as FieldText does.
  if (cell && cell->type == spreadsheet::CellType::Text)
    out.assign(cell->text);
  else
    out = CellText(cell);
}

void WorkbookQuery::Next() {
  if (!open_) ThrowClosedDataset();
  if (position_ < visible_.size()) ++position_;
}

bool WorkbookQuery::Eof() const {
  if (!open_) ThrowClosedDataset();
  return position_ >= visible_.size();
}

}  // namespace zumt
