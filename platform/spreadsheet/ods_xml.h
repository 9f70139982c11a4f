#pragma once

// The XML events of an OpenDocument part as the readers of content.xml take
// them: element names resolved to the few namespaces they look at.

#include <cstdint>
#include <span>
#include <string_view>

namespace zumt::spreadsheet::ods {

enum class Ns : std::uint8_t { Other, Office, Table, Text, Calcext };

struct Attribute {
  Ns ns;
  std::string_view local;
  std::string_view value;
};
using Attributes = std::span<const Attribute>;

// The namespace of a URI (the prefixes "office", "table", "text", "calcext"
// that every writer uses are only conventions: the URIs decide).
Ns NamespaceOf(std::string_view uri);

// The value of an attribute, or nothing.
inline const std::string_view* Find(Attributes attrs, Ns ns, std::string_view local) {
  for (const Attribute& a : attrs) {
    if (a.ns == ns && a.local == local) return &a.value;
  }
  return nullptr;
}

// Where the sheets are: the table:table children of office:spreadsheet in
// office:body.
// Both passes over content.xml count sheets by this one rule, so that a
// sheet's index from the first pass finds the same sheet in the second.
class SheetDepth {
 public:
  // On every element start; true when this element opens a sheet.
  bool Start(Ns ns, std::string_view local) {
    ++depth_;
    if (depth_ == 2) inBody_ = ns == Ns::Office && local == "body";
    // office:document-content > office:body > office:spreadsheet, once.
    if (!seen_ && depth_ == 3 && inBody_ && ns == Ns::Office && local == "spreadsheet") {
      seen_ = true;
      body_ = depth_;
    }
    return body_ != 0 && depth_ == body_ + 1 && ns == Ns::Table && local == "table";
  }
  // On every element end; true when this element closes office:spreadsheet.
  bool End() {
    const bool closes = body_ != 0 && depth_ == body_;
    if (closes) body_ = 0;
    --depth_;
    return closes;
  }
  int depth() const { return depth_; }
  int body() const { return body_; }  // depth of office:spreadsheet while it is open, else 0

 private:
  int depth_ = 0;
  int body_ = 0;  // depth of office:spreadsheet while it is open
  bool seen_ = false;
  bool inBody_ = false;
};

// What a reader of content.xml does with the events; Done() stops the parse
// early once the reader has all it needs.
class ContentHandler {
 public:
  virtual ~ContentHandler() = default;
  virtual void Start(Ns ns, std::string_view local, Attributes attrs) = 0;
  virtual void End(Ns ns, std::string_view local) = 0;
  virtual void Characters(std::string_view text) = 0;
  virtual bool Done() const = 0;
};

}  // namespace zumt::spreadsheet::ods
