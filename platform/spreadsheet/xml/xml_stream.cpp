// XmlStream: the reader chosen by the document's encoding, its events handed on, its faults worded.
#include "platform/spreadsheet/xml/xml_stream.h"

#include <algorithm>

#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/spreadsheet/xml/expat_reader.h"
#include "platform/spreadsheet/xml/xml_scanner.h"
#include "platform/spreadsheet/zip/zip_archive.h"

namespace zumt::spreadsheet {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

// Reads `S? name S? = S? quoted-value` from `d` at `at`: the value, or
// nothing when the text there is not that.
std::optional<std::string_view> Pseudo(std::string_view d, std::size_t& at, std::string_view name) {
  std::size_t i = at;
  while (i < d.size() && IsSpace(d[i])) ++i;
  if (i == at || d.substr(i, name.size()) != name) return std::nullopt;
  i += name.size();
  while (i < d.size() && IsSpace(d[i])) ++i;
  if (i >= d.size() || d[i] != '=') return std::nullopt;
  ++i;
  while (i < d.size() && IsSpace(d[i])) ++i;
  if (i >= d.size() || (d[i] != '"' && d[i] != '\'')) return std::nullopt;
  const std::size_t close = d.find(d[i], i + 1);
  if (close == std::string_view::npos) return std::nullopt;
  at = close + 1;
  return d.substr(i + 1, close - i - 1);
}

// True when `decl` (from "<?xml" to "?>") is a well-formed XML declaration,
// XML 1.0 §2.8 [23]-[26], §4.3.3 [80], §2.9 [32], whose encoding, if it
// names one, is UTF-8. Anything else goes to expat to be read or refused.
bool Utf8Declaration(std::string_view decl) {
  std::size_t at = 5;
  const std::optional<std::string_view> version = Pseudo(decl, at, "version");
  if (!version || version->size() < 3 || version->substr(0, 2) != "1." ||
      version->find_first_not_of("0123456789", 2) != std::string_view::npos)
    return false;
  std::size_t next = at;
  if (const auto encoding = Pseudo(decl, next, "encoding")) {
    if (!EqualsIgnoringCase(*encoding, "UTF-8")) return false;
    at = next;
  }
  next = at;
  if (const auto standalone = Pseudo(decl, next, "standalone")) {
    if (*standalone != "yes" && *standalone != "no") return false;
    at = next;
  }
  while (at < decl.size() && IsSpace(decl[at])) ++at;
  return at + 2 == decl.size();
}

}  // namespace

const char* XmlAttributes::Get(std::string_view local, std::string_view ns) const {
  for (const XmlAttribute& a : *this) {
    if (a.name.local == local && a.name.ns == ns) return a.value;
  }
  return nullptr;
}

const char* XmlAttributes::GetAny(std::string_view local) const {
  for (const XmlAttribute& a : *this) {
    if (a.name.local == local) return a.value;
  }
  return nullptr;
}

XmlByteRange XmlHandler::EventBytes() const { return stream_ ? stream_->EventBytes() : XmlByteRange{}; }

XmlStream::XmlStream(std::string part, XmlHandler& handler) : part_(std::move(part)), handler_(handler) {
  handler_.stream_ = this;
}

XmlStream::~XmlStream() {
  if (handler_.stream_ == this) handler_.stream_ = nullptr;
}

XmlByteRange XmlStream::EventBytes() const {
  if (scanner_) return scanner_->EventBytes();
  if (expat_) return expat_->EventBytes();
  return {};
}

// The encoding, from the first bytes (XML 1.0 Appendix F.1): a UTF-8 byte
// order mark or none, and no XML declaration naming another encoding, is
// UTF-8, for XmlScanner; a UTF-16 byte order mark, a zero byte among the
// first two (UTF-16 without one) or another declared encoding is for expat.
// False while the bytes so far do not tell.
bool XmlStream::Choose(bool final) {
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  static constexpr std::string_view kDecl = "<?xml";
  const std::string_view h = head_;
  if (!final && h.size() < kBom.size() && kBom.substr(0, h.size()) == h) return false;
  const std::size_t bom = h.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
  const std::string_view d = h.substr(bom);
  bool other = false;
  std::size_t skip = bom;
  if (bom == 0 && !d.empty() && (d[0] == '\0' || d[0] == '\xFE' || d[0] == '\xFF')) {
    other = true;
  } else if (d.size() >= 2 && d[1] == '\0') {
    other = true;
  } else if (!final && d.size() <= kDecl.size() && kDecl.substr(0, d.size()) == d) {
    return false;  // maybe an XML declaration
  } else if (d.size() > kDecl.size() && d.substr(0, kDecl.size()) == kDecl && IsSpace(d[kDecl.size()])) {
    const std::size_t end = d.find("?>");
    if (end == std::string_view::npos && !final && h.size() < 1024) return false;
    other = end == std::string_view::npos || !Utf8Declaration(d.substr(0, end + 2));
    skip = bom + end + 2;
  }
  if (other) {
    expat_ = std::make_unique<ExpatReader>(*this);
  } else {
    scanner_ = std::make_unique<XmlScanner>(*this, skip);
  }
  return true;
}

void XmlStream::TooDeep() {
  Refuse(XmlFault::Kind::TooDeep, "elements nested more than " + std::to_string(kMaxDepth) + " deep",
         scanner_ ? scanner_->Line() : expat_->Line());
}

void XmlStream::Refuse(XmlFault::Kind kind, const std::string& detail, unsigned long line) {
  fault_ = XmlFault{kind, detail, line};
  throw SpreadsheetError("XML part " + part_ + ", line " + std::to_string(line) + ": " + detail);
}

bool XmlStream::Feed(std::string_view piece) {
  if (stopped_) return false;
  if (!scanner_ && !expat_) {
    head_.append(piece);
    if (!Choose(false)) return true;
    const std::string head = std::move(head_);
    head_.clear();
    piece = head;
    if (scanner_) scanner_->Feed(piece);
    else expat_->Feed(piece);
    return !stopped_;
  }
  if (scanner_) scanner_->Feed(piece);
  else expat_->Feed(piece);
  return !stopped_;
}

void XmlStream::Finish() {
  if (stopped_) return;
  if (!scanner_ && !expat_) {
    Choose(true);
    if (scanner_) scanner_->Feed(head_);
    else expat_->Feed(head_);
    head_.clear();
  }
  if (scanner_) scanner_->Finish();
  else expat_->Finish();
}

void XmlStream::ParseEntry(const ZipArchive& zip, std::string_view name, std::size_t limit,
                           XmlHandler& handler, XmlByteRange leaveOut) {
  XmlStream xml(std::string(name), handler);
  std::uint64_t end = 0;  // of the pieces inflated so far
  zip.StreamWhile(name, limit, [&](std::string_view piece) {
    const std::uint64_t begin = end;
    end += piece.size();
    // What lies before the bytes left out, then what lies after them.
    if (begin < leaveOut.from && !xml.Feed(piece.substr(0, std::min(end, leaveOut.from) - begin)))
      return false;
    if (end > leaveOut.to) return xml.Feed(piece.substr(std::max(begin, leaveOut.to) - begin));
    return true;
  });
  xml.Finish();
}

}  // namespace zumt::spreadsheet
