// XmlScanner: a tokenizer and well-formedness checker for UTF-8 XML documents, fed piece by piece.
// Format: XML 1.0 (fifth edition) without a DTD; Namespaces in XML 1.0 (third edition).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/spreadsheet/xml/xml_stream.h"

namespace zumt::spreadsheet {

// Reads a document in UTF-8 for the XmlStream that owns it, which has read
// its XML declaration (if any) and hands on the events. It accepts what a
// conforming XML 1.0 + Namespaces processor accepts of a document without
// a document type declaration, and refuses the rest in the words expat
// uses, at the line of the token at fault. Markup arrives whole to the checks: a token cut
// by the end of a piece is kept (at most XmlStream::kMaxToken bytes) until
// the next piece completes it; text is handed on as it comes.
class XmlScanner {
 public:
  // `skip`: the bytes of the byte order mark and XML declaration, already read.
  XmlScanner(XmlStream& stream, std::size_t skip);

  void Feed(std::string_view piece);
  void Finish();
  XmlByteRange EventBytes() const { return event_; }
  // The line of the token being read.
  unsigned long Line() const;

 private:
  struct Incomplete {};  // thrown when a token runs past the end of what was fed
  struct RawAttribute {
    std::string_view qname;
    std::size_t colon;  // npos without a prefix
    std::size_t value;  // offset in values_
  };
  // xmlns="..." or xmlns:p="...": a namespace declaration, no attribute.
  static bool IsDeclaration(const RawAttribute& a) {
    return (a.colon == std::string_view::npos && a.qname == "xmlns") ||
           (a.colon == 5 && a.qname.substr(0, 5) == "xmlns");
  }
  struct Binding {
    std::string prefix;  // empty for the default namespace
    std::string uri;     // empty: the default namespace undeclared
    int shadowed;        // the binding of the same prefix it hides, or -1
  };
  struct Shape;
  struct OpenElement {
    std::size_t name;      // offset of its qualified name in names_
    std::size_t length;    // of the qualified name
    std::size_t colon;     // npos without a prefix
    std::string_view ns;   // its namespace: the string of the binding in force for it
    bool declares;         // it declared namespaces
    std::size_t bindings;  // how many bindings were in scope before it (when it declared any)
    Shape* shape;          // its own shape, or null
    Shape* child;          // the shape of the last start tag directly inside it (at first, the
                           // first child's of the last element of its shape), or null
    bool parent;           // a start tag was read directly inside it
  };

  const char* Scan(const char* begin, const char* end, bool final, std::uint64_t at);
  void CheckCarry();
  const char* Step(const char* p);
  const char* Text(const char* p);
  const char* Outside(const char* p);
  const char* Markup(const char* p);
  const char* Reference(const char* p, std::string& out);
  const char* TextReference(const char* p);
  const char* CharReference(const char* p, std::string& out);
  const char* KnownTag(const char* p);
  const char* ReadAs(const char* p, Shape& shape);
  const char* StartTag(const char* p);
  const char* Attribute(const char* p);
  const char* AttributeValue(const char* p);
  void OpenTag(const char* p, const char* next, std::string_view qname, std::size_t colon, bool empty);
  Shape* ShapeOf(std::string_view qname, std::string_view first);
  bool OpensAs(const Shape& shape, std::string_view qname, std::string_view first) const;
  void ChooseShape(std::string_view first);
  bool SameSoFar(const Shape& shape, std::size_t count) const;
  Shape* OtherWay() { return shapes_ + ((shape_ - shapes_) ^ 1); }
  void Unpredicted();
  const char* PredictedName(const char* p, std::size_t* colon);
  const char* NextName(const Shape& shape, const char* p, std::size_t* colon) const;
  void Keep(Shape& shape, std::string_view qname, std::size_t colon, std::string_view ns);
  void ResolveAttributes(const char* p);
  void CheckDuplicates();
  void CheckExpandedDuplicates();
  void Undeclare(std::size_t keep);
  void Declare(std::string_view prefix, std::string_view uri);
  std::string_view Resolve(std::string_view prefix, int* binding);
  const char* EndTag(const char* p);
  void Close(const char* p, const char* next);
  const char* Comment(const char* p);
  const char* Instruction(const char* p);
  const char* CData(const char* p);
  const char* QName(const char* p, std::size_t* colon);
  const char* AnyQName(const char* p, std::size_t* colon);
  const char* Space(const char* p);
  const char* Char(const char* p);
  bool Starts(const char* p, std::string_view what);
  void Need(const char* p, const char* detail = "unclosed token");
  void EmitText(const char* from, const char* to);
  void Event(const char* from, const char* to);
  [[noreturn]] void Fail(const char* at, const char* detail);

  XmlStream& stream_;
  std::size_t skip_;
  std::string carry_;            // an unfinished token from the end of the last piece
  std::uint64_t carryAt_ = 0;    // its offset in the document
  std::size_t retryAt_ = 0;      // the carry's size at which to try it again
  std::uint64_t fed_ = 0;        // bytes of the document fed so far
  unsigned long line_ = 1;       // at the start of the buffer being scanned
  bool afterCr_ = false;         // the byte before that buffer was a CR
  const char* begin_ = nullptr;  // the buffer being scanned, its place in the
  const char* end_ = nullptr;    // document and whether the document ends with it
  std::uint64_t base_ = 0;
  bool final_ = false;
  const char* token_ = nullptr;  // start of the token being read
  XmlByteRange event_;

  bool rootSeen_ = false;
  std::vector<OpenElement> open_;
  // Bytes written end to end; runs of a few bytes are copied without a call.
  struct Bytes {
    std::string buffer;    // as long as the room there is
    std::size_t size = 0;  // of what was written
    const char* data() const { return buffer.data(); }
    void Put(const char* p, std::size_t n) {
      if (buffer.size() - size < n) Grow(n);
      char* d = buffer.data() + size;
      size += n;
      if (n > 16) return Copy(d, p, n);
      if (n >= 8) {
        std::memcpy(d, p, 8);
        std::memcpy(d + n - 8, p + n - 8, 8);
      } else if (n >= 4) {
        std::memcpy(d, p, 4);
        std::memcpy(d + n - 4, p + n - 4, 4);
      } else {
        for (std::size_t i = 0; i < n; ++i) d[i] = p[i];
      }
    }
    // n bytes and a NUL.
    void PutEnded(const char* p, std::size_t n) {
      if (buffer.size() - size <= n) Grow(n + 1);
      Put(p, n);
      buffer[size++] = '\0';
    }
    void Put(char c) {
      if (buffer.size() == size) Grow(1);
      buffer[size++] = c;
    }
    void Grow(std::size_t n);
    static void Copy(char* d, const char* p, std::size_t n);
  };
  Bytes names_;  // the qualified names of the open elements, end to end
  std::deque<Binding> bindings_;  // in scope, innermost last; a deque keeps their prefixes in place
  std::unordered_map<std::string_view, int> innermost_;  // prefix -> its binding in force
  std::uint64_t bindingsGeneration_ = 0;
  struct CachedBinding {  // a lookup, good while the bindings stay as they were
    std::uint64_t generation = ~std::uint64_t{0};
    int index = -1;
    std::string_view prefix;  // the binding's own strings
    std::string_view uri;
  } cache_[64];
  // A start tag's names, resolved: the next tags with the same qualified
  // names in the same order, no namespace declaration among them and the
  // bindings unchanged, resolve to the same and pass the same checks.
  struct Shape {
    std::uint64_t generation = ~std::uint64_t{0};  // of the bindings it was resolved in
    std::string names;                  // the element's qualified name, then each attribute's, end to end
    std::size_t element = 0;            // the length of the element's
    std::size_t colon = 0;              // and where its colon is (npos: none)
    std::vector<std::size_t> ends;      // where each attribute's ends in `names`
    std::string_view ns;                // the element's namespace
    std::vector<XmlName> attributes;    // local names pointing into `names`
    std::uint64_t used = 0;             // when a tag last had it
    Shape* firstChild = nullptr;        // the shape of the first start tag inside the last element of this shape
  };
  Shape shapes_[64];  // in sets of two ways
  std::uint64_t tags_ = 0;  // start tags read
  std::string_view element_;  // the qualified name of the start tag being read
  Shape* shape_ = nullptr;    // its shape, or the place for it, in the set its element's and first attribute's names choose
  bool predicted_ = false;    // its names so far are those of the shape there
  std::vector<RawAttribute> raw_;
  Bytes values_;  // the attribute values of the tag being read, each ended by a NUL
  static constexpr std::size_t kKnownValues = 4096;  // room KnownTag keeps in values_
  bool declarations_ = false;  // among them a namespace declaration
  std::vector<XmlAttribute> attributes_;
  std::vector<std::pair<std::string_view, std::string_view>> expanded_;
  std::string scratch_;  // the text a reference or CDATA section stands for
  std::unordered_set<std::string> names8_;  // names outside ASCII found valid
};

}  // namespace zumt::spreadsheet
