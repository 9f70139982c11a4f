// XmlStream: the XML parts of zip-based workbooks parsed as a stream of events, DTDs refused.
// Format: XML 1.0 (a DOCTYPE is refused, so no entity is ever expanded); Namespaces in XML 1.0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zumt::spreadsheet {

// A value without the XML white space (blank, tab, CR, LF) around it, as
// attribute values and element texts of numbers and dates are compared.
inline std::string_view TrimXmlSpace(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

class ZipArchive;
class XmlStream;
class XmlScanner;
class ExpatReader;

// A run of a document's bytes, [from, to), counted from its first byte.
struct XmlByteRange {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
};

// An element's or attribute's name with its namespace resolved: `ns` is the
// namespace URI (empty for none), `local` the name without its prefix.
struct XmlName {
  std::string_view ns;
  std::string_view local;
  bool Is(std::string_view n, std::string_view l) const { return local == l && ns == n; }
};

// One attribute of a start tag: its name resolved, its value normalised
// and ended by a NUL.
struct XmlAttribute {
  XmlName name;
  const char* value;
};

// The attributes of one start tag (namespace declarations are not among
// them), valid during the StartElement call.
class XmlAttributes {
 public:
  XmlAttributes(const XmlAttribute* items, std::size_t count) : items_(items), count_(count) {}
  // The value of the attribute with this local name and namespace (attributes
  // without a prefix have no namespace), or nullptr when it is absent.
  const char* Get(std::string_view local, std::string_view ns = {}) const;
  // The value of the first attribute with this local name, whatever its namespace.
  const char* GetAny(std::string_view local) const;

  const XmlAttribute* begin() const { return items_; }
  const XmlAttribute* end() const { return items_ + count_; }

 private:
  const XmlAttribute* items_;
  std::size_t count_;
};

// Receives the events of a document in order. `Text` may be called several
// times for one run of character data (entity and character references
// already replaced); whitespace between elements arrives as text too.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void StartElement(const XmlName& name, const XmlAttributes& attributes) = 0;
  virtual void EndElement(const XmlName& name) = 0;
  virtual void Text(std::string_view text) = 0;
  // True once the handler has seen all it needs: the parse stops after the
  // current event, and the rest of the document is neither read nor checked.
  virtual bool Done() const { return false; }

 protected:
  // During an event: the bytes of the document that its markup takes (a
  // whole start tag for StartElement), for a handler that notes where
  // things are; nothing outside a parse.
  XmlByteRange EventBytes() const;

 private:
  friend class XmlStream;
  const XmlStream* stream_ = nullptr;  // the parse that sends the events
};

// What was wrong with a document that XmlStream refused, kept apart from its
// message for a reader that words the fault in its own terms.
struct XmlFault {
  enum class Kind { DocumentType, TooDeep, Malformed };
  Kind kind = Kind::Malformed;
  std::string detail;  // the malformation in the words expat uses for it, or the fault
  unsigned long line = 0;
};

// A namespace-aware, non-validating parser fed piece by piece. Documents in
// UTF-8 (all that workbooks hold) are read by XmlScanner; one whose byte
// order mark or XML declaration names another encoding goes to expat. It never
// reads a DTD: a document type declaration is an error, so no entity of
// the document's own can be declared (the "billion laughs" and external
// entity attacks need one), and only the five predefined entities and
// character references are expanded. Elements nest at most kMaxDepth deep.
// An exception thrown by the handler stops the parse and is rethrown by
// Feed or Finish; any fault of the document throws SpreadsheetError naming
// `part` and the line, and is kept as Fault().
class XmlStream {
 public:
  static constexpr int kMaxDepth = 256;
  // The longest markup token (a tag, comment, CDATA section, ...) taken.
  static constexpr std::size_t kMaxToken = std::size_t{64} << 20;

  XmlStream(std::string part, XmlHandler& handler);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // Parses the next piece of the document. False once the handler is
  // done, when no more pieces are wanted.
  bool Feed(std::string_view piece);
  // Ends the document: throws when it is incomplete (unless the handler is done).
  void Finish();

  // The document's fault once Feed or Finish has thrown for one; nothing
  // when the parse is going on, ended well, or the handler threw.
  const std::optional<XmlFault>& Fault() const { return fault_; }

  // During an event: the bytes its markup takes in what was fed.
  XmlByteRange EventBytes() const;

  // Parses the zip entry `name` of `zip` (at most `limit` bytes inflated)
  // with `handler`; inflating ends early when the handler is done. The
  // bytes `leaveOut` are inflated but not parsed: the caller knows from an
  // earlier parse of the same entry (its EventBytes) that they hold only
  // whole elements, comments and text at one level, so the document stays
  // well-formed without them.
  static void ParseEntry(const ZipArchive& zip, std::string_view name, std::size_t limit, XmlHandler& handler,
                         XmlByteRange leaveOut = {});

 private:
  friend class XmlScanner;
  friend class ExpatReader;

  // Chooses the reader once the start of the document tells its encoding.
  bool Choose(bool final);
  // The readers' events, handed on; false once the handler is done. Inline:
  // they are called for every event of every part.
  bool OnStart(const XmlName& name, const XmlAttributes& attributes) {
    if (stopped_) return false;
    if (++depth_ > kMaxDepth) TooDeep();
    handler_.StartElement(name, attributes);
    return !(stopped_ = handler_.Done());
  }
  bool OnEnd(const XmlName& name) {
    if (stopped_) return false;
    --depth_;
    handler_.EndElement(name);
    return !(stopped_ = handler_.Done());
  }
  bool OnText(std::string_view text) {
    if (stopped_) return false;
    handler_.Text(text);
    return !(stopped_ = handler_.Done());
  }
  [[noreturn]] void TooDeep();
  [[noreturn]] void Refuse(XmlFault::Kind kind, const std::string& detail, unsigned long line);

  std::string part_;
  XmlHandler& handler_;
  std::string head_;  // the document's first bytes while its encoding is unknown
  std::unique_ptr<XmlScanner> scanner_;
  std::unique_ptr<ExpatReader> expat_;
  int depth_ = 0;
  bool stopped_ = false;
  std::optional<XmlFault> fault_;
};

}  // namespace zumt::spreadsheet
