// In-memory stand-ins for the connection and the query: a "workbook" is a
// set of query results keyed by the exact SQL text, so a test also catches a
// query text that differs from the fixed ones.
#pragma once

#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "verification/connection_string.h"
#include "verification/data_access.h"

namespace zumt::fake {

using Value = std::optional<std::string>;  // nullopt is the null value

// Each row holds one value per entry of columns, in the same order: Column() gives the index used
// into every row, so a row shorter than columns cannot be read at that column.
struct Result {
  std::vector<std::string> columns;
  std::vector<std::vector<Value>> rows;
};

struct Workbook {
  // The key must match the query text byte for byte, including the "\n" that FakeQuery::AddSqlLine
  // puts between lines.
  std::map<std::string, Result> results;  // SQL text -> result; other SQL fails
};

// Workbooks by file name (what follows the last "/" of DBQ).
using Library = std::map<std::string, Workbook>;

// Keeps a reference to the library, which must outlive the connection; Open picks the workbook
// whose key is the file name in DBQ.
class FakeConnection : public Connection {
 public:
  explicit FakeConnection(const Library& library) : library_(library) {}
  void SetConnectionString(const std::string& text) override { text_ = text; }
  const std::string& ConnectionString() const override { return text_; }
  void Open() override {
    const std::string path = ConnectionAttribute(text_, "DBQ").value_or("");
    // With no separator, find_last_of gives npos and npos + 1 wraps to 0, so the whole path is the
    // name. A missing DBQ gives an empty name.
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    auto it = library_.find(name);
    if (it == library_.end()) throw DataError("cannot open '" + name + "'");
    // Points into the library, so Close only drops the pointer and the workbook itself is
    // untouched.
    open_ = &it->second;
  }
  void Close() override { open_ = nullptr; }
  bool IsOpen() const override { return open_ != nullptr; }
  const Workbook* Current() const { return open_; }

 private:
  const Library& library_;
  std::string text_;
  const Workbook* open_ = nullptr;
};

// Looks up its result in the connection's current workbook when opened and then works on its own
// copy, so closing the connection later does not change an open query's rows.
class FakeQuery : public Query {
 public:
  explicit FakeQuery(const FakeConnection& connection) : connection_(connection) {}
  void ClearSql() override { sql_.clear(); }
  // Lines are joined with "\n" and no trailing newline: "a" then "b" gives "a\nb".
  void AddSqlLine(const std::string& line) override { sql_ += sql_.empty() ? line : "\n" + line; }
  std::string SqlText() const override { return sql_; }

  void Open() override {
    // Opening an open query does nothing, so SQL changed after Open takes effect only after Close.
    if (open_) return;
    if (!connection_.Current()) throw DataError("Connection is closed");
    auto it = connection_.Current()->results.find(sql_);
    if (it == connection_.Current()->results.end()) throw DataError("unexpected SQL: " + sql_);
    result_ = it->second;
    open_ = true;
    // Builds the visible rows under the current filter settings and rewinds to the first of them.
    Apply();
  }
  // Keeps result_, filter_ and filtered_. Every read after this throws through Need until the
  // query is opened again.
  void Close() override {
    open_ = false;
    visible_.clear();
  }
  bool IsOpen() const override { return open_; }
  bool IsEmpty() const override {
    Need();
    return visible_.empty();
  }
  Variant FieldValue(const std::string& name) const override {
    // The column is resolved first, so a closed query or an unknown name throws even at Eof. Past
    // the end or on a null value, the result is a null Variant. Every other value comes back as a
    // text cell.
    const std::size_t column = Column(name);
    if (Eof() || !result_.rows[visible_[position_]][column]) return Variant();
    return Variant(spreadsheet::Cell::MakeText(*result_.rows[visible_[position_]][column]));
  }
  std::string FieldText(const std::string& name) const override {
    const Variant v = FieldValue(name);
    return v.IsNull() ? std::string() : v.Cell().text;
  }
  std::string FieldText(std::size_t position) const override {
    Need();
    if (position >= result_.columns.size()) throw DataError("no such field");
    // Goes through the name and back through a case-insensitive lookup, so if two columns differ
    // only in case, the first of them answers for both positions.
    return FieldText(result_.columns[position]);
  }
  void SetFilter(const std::string& expression) override {
    filter_ = expression;
    // A new filter on a filtered query is applied at once, which rewinds to the first matching
    // row.
    if (filtered_) Apply();
  }
  const std::string& Filter() const override { return filter_; }
  void SetFiltered(bool on) override {
    filtered_ = on;
    // Reapplies even when the flag is unchanged, so this call always rewinds the cursor.
    Apply();
  }
  bool Filtered() const override { return filtered_; }
  void Next() override {
    Need();
    // Stops at the end, so extra calls leave the cursor at Eof instead of moving past it.
    if (position_ < visible_.size()) ++position_;
  }
  bool Eof() const override {
    Need();
    return position_ >= visible_.size();
  }

  // Public so tests can count filter passes and make a chosen filter value fail.
  int filterApplications = 0;     // times a non-empty filter was applied
  std::string failOnFilterValue;  // a filter naming this value throws

 private:
  void Need() const {
    if (!open_) throw DataError("Cannot perform this operation on a closed dataset");
  }
  std::size_t Column(const std::string& name) const {
    Need();
    for (std::size_t i = 0; i < result_.columns.size(); ++i)
      if (Lower(result_.columns[i]) == Lower(name)) return i;
    throw DataError(name + ": Field not found");
  }
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  // Filters of the form " column = 'value'".
  void Apply() {
    visible_.clear();
    position_ = 0;
    if (!open_) return;
    std::string column, value;
    // A filter with no '=' is no filter: every row stays visible and nothing is counted.
    const bool filtering = filtered_ && filter_.find('=') != std::string::npos;
    if (filtering) {
      ++filterApplications;
      const std::size_t eq = filter_.find('=');
      column = filter_.substr(0, eq);
      column.erase(0, column.find_first_not_of(' '));
      // Trims the spaces around the column name: " Code = 'x'" gives "Code".
      column.erase(column.find_last_not_of(' ') + 1);
      const std::size_t q1 = filter_.find('\'', eq), q2 = filter_.rfind('\'');
      // Takes the text between the first quote after '=' and the last quote. For " ID = 'ab'",
      // eq=4, q1=6 and q2=9, so the value is substr(7, 2) = "ab".
      value = filter_.substr(q1 + 1, q2 - q1 - 1);
      // By this point visible_ is already empty and the counter has been bumped, so a refused
      // filter leaves the query open with no rows.
      if (!failOnFilterValue.empty() && value == failOnFilterValue) throw DataError("filter refused");
    }
    // An unknown filter column throws from Column, again after the rows were cleared.
    const std::size_t c = filtering ? Column(column) : 0;
    for (std::size_t i = 0; i < result_.rows.size(); ++i)
      if (!filtering || Lower(result_.rows[i][c].value_or("")) == Lower(value)) visible_.push_back(i);
  }

  const FakeConnection& connection_;
  std::string sql_;
  bool open_ = false;
  Result result_;
  // Holds indices into result_.rows of the rows that pass the filter. position_ indexes this list,
  // not the rows themselves.
  std::vector<std::size_t> visible_;
  std::size_t position_ = 0;
  std::string filter_;
  bool filtered_ = false;
};

}  // namespace zumt::fake
