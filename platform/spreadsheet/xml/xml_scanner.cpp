// XmlScanner: UTF-8 XML read token by token, with well-formedness, namespace and character checks.
#include "platform/spreadsheet/xml/xml_scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/spreadsheet/xml/expat_reader.h"

namespace zumt::spreadsheet {

namespace {

constexpr std::size_t kNone = std::string_view::npos;
constexpr const char* kInvalid = "not well-formed (invalid token)";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

unsigned char U(char c) { return static_cast<unsigned char>(c); }

// Byte classes. Text: bytes that end a plain run of character data.
// Name: ASCII NameStartChar (1) and NameChar (2) of XML 1.0 §2.3 [4], [4a],
// with ':' apart (Namespaces §3: qualified names); bytes from 0x80 start a
// character outside ASCII, judged on its own.
enum : std::uint8_t { kPlain = 0, kSpecial = 1 };
constexpr std::array<std::uint8_t, 256> TextClasses() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = (c < 0x20 || c >= 0x80) ? kSpecial : kPlain;
  t['\t'] = t['\n'] = kPlain;
  t['<'] = t['&'] = t[']'] = t['\r'] = kSpecial;
  return t;
}
constexpr std::array<std::uint8_t, 256> NameClasses() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = 3;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = 3;
  t['_'] = 3;
  for (int c = '0'; c <= '9'; ++c) t[c] = 2;
  t['-'] = t['.'] = 2;
  for (int c = 0x80; c < 256; ++c) t[c] = 3;
  return t;
}
// Attribute values: bytes that end a plain run (both quotes among them).
constexpr std::array<std::uint8_t, 256> ValueClasses() {
  std::array<std::uint8_t, 256> t = TextClasses();
  t['\t'] = t['\n'] = t['"'] = t['\''] = kSpecial;
  t[']'] = kPlain;
  return t;
}
// ASCII bytes that may stand in a qualified name past its first character.
constexpr std::array<std::uint8_t, 256> AsciiNameBytes() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 0x80; ++c) t[c] = NameClasses()[c] != 0 || c == ':';
  return t;
}
constexpr auto kText = TextClasses();
constexpr auto kValue = ValueClasses();
constexpr auto kNameByte = AsciiNameBytes();
constexpr auto kName = NameClasses();

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The ASCII bytes of qualified names (letters, digits, '-', '.', '_', ':')
// 16 at a time where the processor has SSE2; the byte loop after it takes
// over at the first other byte (or for the last 15 bytes of the buffer).
#if defined(__SSE2__)
// x in [lo, hi], bytes unsigned.
inline __m128i InRange(__m128i x, char lo, char hi) {
  const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(lo));
  return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
}
#endif

// Past such bytes from p, counting the colons among them (two standing for
// any more) and noting the first.
const char* SkipAsciiName(const char* p, const char* end, int* colons, const char** first) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // '-' to ':' but '/', letters of either case, '_'.
    const __m128i name = _mm_or_si128(
        _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), InRange(v, '-', ':')),
        _mm_or_si128(InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z'), _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))));
    const auto length = static_cast<unsigned>(std::countr_one(static_cast<unsigned>(_mm_movemask_epi8(name))));
    const unsigned inName = length == 16 ? 0xFFFFu : (1u << length) - 1;
    const unsigned colonMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(':')))) & inName;
    if (colonMask != 0) {
      if (*colons == 0) *first = p + std::countr_zero(colonMask);
      *colons += (colonMask & (colonMask - 1)) != 0 ? 2 : 1;  // one, or more than one
    }
    p += length;
    if (length < 16) return p;
  }
#endif
  for (; p < end && kNameByte[U(*p)]; ++p) {
    if (*p == ':' && (*colons)++ == 0) *first = p;
  }
  return p;
}

#if defined(__SSE2__)
unsigned Mask(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
__m128i Is(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

// Of the 16 bytes v, how many from the first are plain: not among the bytes
// `special` marks (all from 0x80 among them), or a two-byte UTF-8 sequence
// (C2..DF, then 80..BF: U+0080 to U+07FF, always a Char) taken whole.
unsigned PlainPrefix(__m128i v, __m128i special) {
  const unsigned s = Mask(special);
  const auto first = static_cast<unsigned>(std::countr_zero(s | 0x10000u));
  if (first == 16 || ((Mask(v) >> first) & 1) == 0) return first;  // ASCII up to an ASCII stop
  const unsigned lead = Mask(InRange(v, '\xC2', '\xDF'));
  const unsigned next = Mask(InRange(v, '\x80', '\xBF'));
  // Stop at any other special byte, a continuation byte without its lead
  // and a lead without its continuation; a sequence cut by the block's end
  // is left to the next block.
  const unsigned bad = (s & ~(lead | next)) | (next ^ ((lead << 1) & 0xFFFFu));
  auto n = static_cast<unsigned>(std::countr_zero(bad | 0x10000u));
  if (n > 0 && ((lead >> (n - 1)) & 1) != 0) --n;
  return n;
}
#endif

// The two kinds of plain run: character data, and attribute values (where
// both quotes end a run and ']' does not). Each gives its byte classes and,
// where the processor has SSE2, the same as a mask over 16 bytes.
struct TextRun {
  static constexpr const std::array<std::uint8_t, 256>& kClasses = kText;
#if defined(__SSE2__)
  // Below 0x20 but tab and LF, from 0x80 (below zero as signed), '<', '&', ']'.
  static __m128i Special(__m128i v) {
    const __m128i control =
        _mm_andnot_si128(_mm_or_si128(Is(v, '\t'), Is(v, '\n')), _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
    return _mm_or_si128(control, _mm_or_si128(Is(v, '<'), _mm_or_si128(Is(v, '&'), Is(v, ']'))));
  }
#endif
};
struct ValueRun {
  static constexpr const std::array<std::uint8_t, 256>& kClasses = kValue;
#if defined(__SSE2__)
  // Below 0x20, from 0x80, '<', '&' and both quotes.
  static __m128i Special(__m128i v) {
    return _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), Is(v, '<')),
                        _mm_or_si128(Is(v, '&'), _mm_or_si128(Is(v, '"'), Is(v, '\''))));
  }
#endif
};

// Past the plain bytes of a run from p: those its classes call plain and,
// 16 at a time where the processor has SSE2, two-byte sequences.
template <class Run>
const char* SkipPlain(const char* p, const char* end) {
#if defined(__SSE2__)
  // Most runs are short (a number, a cell's reference): their first bytes
  // one by one; a byte from 0x80 goes on to the blocks, which take two-byte
  // sequences whole.
  for (const char* first = p + std::min<std::ptrdiff_t>(end - p, 8); p < first; ++p) {
    if (Run::kClasses[U(*p)] == kPlain) continue;
    if (U(*p) < 0x80) return p;
    break;
  }
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned n = PlainPrefix(v, Run::Special(v));
    p += n;
    if (n < 15) return p;
  }
#endif
  while (p < end && Run::kClasses[U(*p)] == kPlain) ++p;
  return p;
}

const char* SkipText(const char* p, const char* end) { return SkipPlain<TextRun>(p, end); }
const char* SkipValue(const char* p, const char* end) { return SkipPlain<ValueRun>(p, end); }

// The UTF-8 bytes of a code point.
void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::uint64_t Load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
std::uint32_t Load4(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// The same n bytes at a and b; eight at a time, as most names are longer.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (Load8(a + i) != Load8(b + i)) return false;
    return Load8(a + n - 8) == Load8(b + n - 8);
  }
  if (n >= 4) return Load4(a) == Load4(b) && Load4(a + n - 4) == Load4(b + n - 4);
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// XML 1.0 §2.2 [2] Char.
bool IsXmlChar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the UTF-8 sequence at p that encodes one XML Char (RFC 3629
// §4: no overlong forms, no surrogates, nothing past U+10FFFF), 0 when the
// sequence runs past `end`, -1 when it is not one.
int CharLength(const char* p, const char* end) {
  const unsigned char b = U(*p);
  if (b < 0x80) return (b >= 0x20 || b == '\t' || b == '\n' || b == '\r') ? 1 : -1;
  int n;
  std::uint32_t c;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, c = b & 0x07;
  } else {
    return -1;
  }
  for (int i = 1; i < n; ++i) {
    if (p + i >= end) return 0;
    const unsigned char t = U(p[i]);
    if ((t & 0xC0) != 0x80) return -1;
    c = (c << 6) | (t & 0x3F);
    // The shortest form only, and no surrogate: checkable from two bytes on.
    if (i == 1 && ((n == 3 && c < 0x20) || (b == 0xED && t >= 0xA0) || (n == 4 && (c < 0x10 || c > 0x10F))))
      return -1;
  }
  return IsXmlChar(c) ? n : -1;
}

}  // namespace

void XmlScanner::Bytes::Grow(std::size_t n) { buffer.resize(std::max(2 * buffer.size(), size + n + 256)); }

void XmlScanner::Bytes::Copy(char* d, const char* p, std::size_t n) { std::memcpy(d, p, n); }

XmlScanner::XmlScanner(XmlStream& stream, std::size_t skip) : stream_(stream), skip_(skip) {
  Declare("xml", kXmlNamespace);  // Namespaces §3: bound by definition
}

unsigned long XmlScanner::Line() const {
  // XML 1.0 §2.11: CR LF, CR and LF each end a line. Most parts hold few.
  if (!begin_ || token_ <= begin_) return line_;
  const auto length = static_cast<std::size_t>(token_ - begin_);
  unsigned long line = line_;
  for (const char* p = begin_; (p = static_cast<const char*>(std::memchr(p, '\n', length - static_cast<std::size_t>(p - begin_)))); ++p) {
    if (p == begin_ ? !afterCr_ : p[-1] != '\r') ++line;
  }
  for (const char* p = begin_; (p = static_cast<const char*>(std::memchr(p, '\r', length - static_cast<std::size_t>(p - begin_)))); ++p) {
    ++line;
  }
  return line;
}

void XmlScanner::Fail(const char* at, const char* detail) {
  token_ = at;
  stream_.Refuse(XmlFault::Kind::Malformed, detail, Line());
}

void XmlScanner::Need(const char* p, const char* detail) {
  if (p < end_) return;
  if (final_) Fail(token_, detail);
  throw Incomplete{};
}

bool XmlScanner::Starts(const char* p, std::string_view what) {
  for (std::size_t i = 0; i < what.size(); ++i) {
    Need(p + i);
    if (p[i] != what[i]) return false;
  }
  return true;
}

void XmlScanner::Event(const char* from, const char* to) {
  event_ = {base_ + static_cast<std::uint64_t>(from - begin_), base_ + static_cast<std::uint64_t>(to - begin_)};
}

void XmlScanner::EmitText(const char* from, const char* to) {
  if (from == to) return;
  Event(from, to);
  stream_.OnText(std::string_view(from, static_cast<std::size_t>(to - from)));
}

void XmlScanner::Feed(std::string_view piece) {
  if (skip_ > 0) {
    // The byte order mark and XML declaration: counted, not read again.
    const std::size_t n = std::min(skip_, piece.size());
    begin_ = piece.data(), token_ = piece.data() + n;
    line_ = Line();
    afterCr_ = n > 0 && piece[n - 1] == '\r';
    skip_ -= n, fed_ += n;
    piece.remove_prefix(n);
  }
  std::size_t used = 0;
  // A token carried from the last piece is completed from the start of this
  // one. It is scanned again from its start only once it has doubled since
  // the last try, so that a long token costs time in proportion to its length.
  while (!carry_.empty() && used < piece.size() && !stream_.stopped_) {
    const std::size_t had = carry_.size();
    const std::size_t add = std::min(piece.size() - used, std::max<std::size_t>(had, 256));
    carry_.append(piece.data() + used, add);
    used += add;
    if (carry_.size() < retryAt_) continue;
    const char* stop = Scan(carry_.data(), carry_.data() + carry_.size(), false, carryAt_);
    const auto done = static_cast<std::size_t>(stop - carry_.data());
    if (done >= had) {
      used -= carry_.size() - done;  // the rest lies in this piece: read it there
      carry_.clear();
    } else {
      carry_.erase(0, done);
      carryAt_ += done;
      retryAt_ = 2 * carry_.size();
    }
  }
  CheckCarry();
  if (carry_.empty() && !stream_.stopped_) {
    const char* end = piece.data() + piece.size();
    const char* stop = Scan(piece.data() + used, end, false, fed_ + used);
    carryAt_ = fed_ + static_cast<std::uint64_t>(stop - piece.data());
    carry_.assign(stop, end);
    retryAt_ = 2 * carry_.size();
    CheckCarry();
  }
  fed_ += piece.size();
}

// A token longer than any a workbook holds is refused rather than kept.
void XmlScanner::CheckCarry() {
  if (carry_.size() <= XmlStream::kMaxToken) return;
  begin_ = token_ = carry_.data();
  stream_.Refuse(XmlFault::Kind::Malformed, "token longer than " + std::to_string(XmlStream::kMaxToken) + " bytes",
                 Line());
}

void XmlScanner::Finish() {
  if (stream_.stopped_) return;
  Scan(carry_.data(), carry_.data() + carry_.size(), true, carryAt_);
  if (stream_.stopped_) return;
  token_ = end_;
  if (!rootSeen_ || !open_.empty()) Fail(end_, "no element found");
}

// Reads the whole tokens of [begin, end); returns where the first one that
// runs past `end` starts (unless the document ends there).
const char* XmlScanner::Scan(const char* begin, const char* end, bool final, std::uint64_t at) {
  begin_ = begin, end_ = end, final_ = final, base_ = at;
  const char* p = begin;
  try {
    while (p < end && !stream_.stopped_) {
      token_ = p;
      const char* next = Step(p);
      if (next == p) break;
      p = next;
    }
  } catch (const Incomplete&) {
  }
  token_ = p;
  line_ = Line();
  afterCr_ = p > begin && p[-1] == '\r';
  return p;
}

const char* XmlScanner::Step(const char* p) {
  if (*p == '<') return Markup(p);
  if (open_.empty()) return Outside(p);
  if (*p == '&') return TextReference(p);
  return Text(p);
}

// XML 1.0 §2.1 [1], [27]: before and after the root element only white
// space, comments and processing instructions.
const char* XmlScanner::Outside(const char* p) {
  while (p < end_ && IsSpace(*p)) ++p;
  if (p < end_ && *p != '<') Fail(p, rootSeen_ ? "junk after document element" : kInvalid);
  return p;
}

// XML 1.0 §2.4 [14] CharData, with §2.11's line ends: CR LF and a lone CR
// become LF. Text goes on in runs as far as the piece reaches.
const char* XmlScanner::Text(const char* p) {
  const char* run = p;
  while (p < end_) {
    p = SkipText(p, end_);
    if (p == end_) break;
    const char c = *p;
    if (c == '<' || c == '&') break;
    if (c == '\r') {
      if (p + 1 == end_ && !final_) break;
      EmitText(run, p);
      const char* next = p + ((p + 1 < end_ && p[1] == '\n') ? 2 : 1);
      Event(p, next);
      stream_.OnText("\n");
      p = run = next;
    } else if (c == ']') {
      // "]]>" may not appear in character data.
      if (p + 2 >= end_ && !final_) break;
      if (p + 2 < end_ && p[1] == ']' && p[2] == '>') Fail(p, kInvalid);
      ++p;
    } else if (U(c) >= 0xC2 && U(c) <= 0xDF && p + 1 < end_ && (U(p[1]) & 0xC0) == 0x80) {
      p += 2;  // two bytes (Cyrillic, Greek, ...): always a Char, U+0080 to U+07FF
    } else {
      const int n = CharLength(p, end_);
      if (n < 0) Fail(p, kInvalid);
      if (n == 0) {
        if (final_) Fail(p, "partial character");
        break;
      }
      p += n;
    }
  }
  EmitText(run, p);
  return p;
}

const char* XmlScanner::TextReference(const char* p) {
  scratch_.clear();
  const char* next = Reference(p, scratch_);
  Event(p, next);
  stream_.OnText(scratch_);
  return next;
}

// XML 1.0 §4.1 [67]-[68], §4.6: a reference to one of the five predefined
// entities or to a character; p is at the '&'. Any other entity is
// undefined, as no DTD is read.
const char* XmlScanner::Reference(const char* p, std::string& out) {
  Need(p + 1);
  if (p[1] == '#') return CharReference(p, out);
  const char* q = p + 1;
  if (kName[U(*q)] != 3 && *q != ':') Fail(q, kInvalid);
  while (Need(q), kName[U(*q)] != 0 || *q == ':') ++q;
  if (*q != ';') Fail(q, kInvalid);
  const std::string_view name(p + 1, static_cast<std::size_t>(q - p - 1));
  static constexpr std::pair<std::string_view, char> kPredefined[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}, {"quot", '"'}};
  for (const auto& [entity, c] : kPredefined) {
    if (name == entity) {
      out += c;
      return q + 1;
    }
  }
  Fail(p, "undefined entity");
}

// XML 1.0 §4.1 [66] CharRef, with its WFC: Legal Character.
const char* XmlScanner::CharReference(const char* p, std::string& out) {
  const char* q = p + 2;
  Need(q);
  const bool hex = *q == 'x';
  if (hex) ++q;
  const char* digits = q;
  std::uint32_t value = 0;
  for (;; ++q) {
    Need(q);
    int d;
    if (*q >= '0' && *q <= '9') {
      d = *q - '0';
    } else if (hex && *q >= 'a' && *q <= 'f') {
      d = *q - 'a' + 10;
    } else if (hex && *q >= 'A' && *q <= 'F') {
      d = *q - 'A' + 10;
    } else {
      break;
    }
    value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d), 0x7FFFFFF);
  }
  if (q == digits || *q != ';') Fail(q, kInvalid);
  if (!IsXmlChar(value)) Fail(p, "reference to invalid character number");
  AppendUtf8(out, value);
  return q + 1;
}

const char* XmlScanner::Markup(const char* p) {
  Need(p + 1);
  const char c = p[1];
  if (c == '/') return EndTag(p);
  if (c == '?') return Instruction(p);
  if (c != '!') {
    if (open_.empty()) {
      if (rootSeen_) Fail(p, "junk after document element");
    } else if (open_.back().child) {
      if (const char* next = KnownTag(p)) return next;
    }
    return StartTag(p);
  }
  if (Starts(p + 2, "--")) return Comment(p);
  if (Starts(p + 2, "[CDATA[")) {
    if (open_.empty()) Fail(p, rootSeen_ ? "junk after document element" : "syntax error");
    return CData(p);
  }
  if (Starts(p + 2, "DOCTYPE")) {
    if (rootSeen_) Fail(p, open_.empty() ? "junk after document element" : kInvalid);
    token_ = p;
    stream_.Refuse(XmlFault::Kind::DocumentType, "document type declarations are not allowed", Line());
  }
  Fail(p, open_.empty() && rootSeen_ ? "junk after document element" : kInvalid);
}

const char* XmlScanner::Space(const char* p) {
  while (Need(p), IsSpace(*p)) ++p;
  return p;
}

// One XML Char at p, checked; returns what follows it.
const char* XmlScanner::Char(const char* p) {
  const int n = CharLength(p, end_);
  if (n < 0) Fail(p, kInvalid);
  if (n == 0) {
    Need(end_, "partial character");
  }
  return p + n;
}

// Namespaces §3 [7] QName: NCName (':' NCName)?, its characters those of
// XML 1.0 §2.3 [4], [4a].
const char* XmlScanner::QName(const char* p, std::size_t* colon) {
  *colon = kNone;
  // Nearly every name: ASCII letters first, then name bytes, then a byte that ends it.
  if (p < end_ && kName[U(*p)] == 3 && U(*p) < 0x80) {
    int colons = 0;
    const char* c = nullptr;
    const char* q = SkipAsciiName(p + 1, end_, &colons, &c);
    if (q < end_ && U(*q) < 0x80) {
      if (colons == 0) return q;
      if (colons == 1 && c + 1 < q && kName[U(c[1])] == 3) {
        *colon = static_cast<std::size_t>(c - p);
        return q;
      }
    }
  }
  return AnyQName(p, colon);
}

// Names outside ASCII are judged as expat judges them, so that both readers
// take the same documents.
const char* XmlScanner::AnyQName(const char* p, std::size_t* colon) {
  *colon = kNone;
  const char* q = p;
  bool ascii = true;
  for (;;) {
    Need(q);
    const unsigned char c = U(*q);
    if (c == ':') {
      if (*colon != kNone || q == p) Fail(q, kInvalid);
      *colon = static_cast<std::size_t>(q - p);
    } else if (c >= 0x80) {
      ascii = false;
      q = Char(q) - 1;
    } else if (kName[c] == 0 || (kName[c] == 2 && (q == p || q[-1] == ':'))) {
      break;
    }
    ++q;
  }
  if (q == p) Fail(q, kInvalid);
  if (*colon != kNone && *colon + 1 == static_cast<std::size_t>(q - p)) Fail(q, kInvalid);
  if (!ascii) {
    const std::string_view name(p, static_cast<std::size_t>(q - p));
    if (names8_.count(std::string(name)) == 0) {
      const bool valid = *colon == kNone ? ExpatReader::IsName(name)
                                         : ExpatReader::IsName(name.substr(0, *colon)) &&
                                               ExpatReader::IsName(name.substr(*colon + 1));
      if (!valid) Fail(p, kInvalid);
      if (names8_.size() < 4096) names8_.emplace(name);
    }
  }
  return q;
}

// A start tag of the shape of the last one inside the same parent, read
// in one pass; anything else is StartTag's (trying more shapes here cost
// more than it saved: tags that differ from their sibling mostly differ from
// the other shapes tried too).
const char* XmlScanner::KnownTag(const char* p) { return ReadAs(p, *open_.back().child); }

// The start tag at p when it is of just the shape s: the same element and
// attribute names byte for byte (names checked, resolved and found distinct
// before, the bindings unchanged since), each attribute written name="value"
// or name='value' with a plain run for its value. Anything else, or a tag
// the buffer cuts, is left to the caller: nullptr, nothing done.
const char* XmlScanner::ReadAs(const char* p, Shape& s) {
  const std::size_t n = s.element;
  const char* const end = end_;
  const char* q = p + 1;
  if (n == 0 || s.generation != bindingsGeneration_ || static_cast<std::size_t>(end - q) <= n ||
      !SameBytes(q, s.names.data(), n) || U(q[n]) >= 0x80 || kNameByte[U(q[n])])
    return nullptr;
  q += n;
  const std::size_t count = s.ends.size();
  if (attributes_.size() < count) attributes_.resize(count);
  if (values_.buffer.size() < kKnownValues) values_.Grow(kKnownValues);
  values_.size = 0;
  std::size_t at = n;
  for (std::size_t i = 0; i < count; ++i) {
    const char* name = q;
    while (q < end && IsSpace(*q)) ++q;
    const std::size_t length = s.ends[i] - at;
    if (q == name || static_cast<std::size_t>(end - q) <= length + 2 || !SameBytes(q, s.names.data() + at, length) ||
        q[length] != '=' || (q[length + 1] != '"' && q[length + 1] != '\''))
      return nullptr;
    const char* v = SkipValue(q + length + 2, end);
    const auto size = static_cast<std::size_t>(v - q - length - 2);
    // Values that would move the buffer (and the values before them) are StartTag's.
    if (v == end || *v != q[length + 1] || values_.buffer.size() - values_.size <= size) return nullptr;
    attributes_[i] = {s.attributes[i], values_.data() + values_.size};
    values_.PutEnded(q + length + 2, size);
    q = v + 1;
    at = s.ends[i];
  }
  while (q < end && IsSpace(*q)) ++q;
  if (q == end) return nullptr;
  const bool empty = *q == '/';
  if (empty && (end - q < 2 || q[1] != '>')) return nullptr;
  if (!empty && *q != '>') return nullptr;
  const char* const next = q + (empty ? 2 : 1);
  s.used = ++tags_;
  OpenElement& parent = open_.back();
  if (!parent.parent && parent.shape) parent.shape->firstChild = &s;
  parent.child = &s;
  parent.parent = true;
  open_.push_back({names_.size, n, s.colon, s.ns, false, 0, &s, s.firstChild, false});
  names_.Put(p + 1, n);
  token_ = p;
  Event(p, next);
  const std::string_view qname(p + 1, n);
  if (!stream_.OnStart({s.ns, s.colon == kNone ? qname : qname.substr(s.colon + 1)},
                       XmlAttributes(attributes_.data(), count)) ||
      !empty)
    return next;
  Close(p, next);
  return next;
}

// XML 1.0 §3.1 [40], [44]: '<' Name (S Attribute)* S? ('>' | '/>').
const char* XmlScanner::StartTag(const char* p) {
  std::size_t colon;
  const char* q = nullptr;
  predicted_ = false;
  if (!open_.empty() && open_.back().child) {
    // Mostly the element its sibling before was: the same name byte for
    // byte, ended there, is a name checked before; its attributes are
    // likely the sibling's too.
    Shape& s = *open_.back().child;
    const std::size_t n = s.element;
    if (n > 0 && static_cast<std::size_t>(end_ - p) > n + 1 && SameBytes(p + 1, s.names.data(), n) &&
        U(p[n + 1]) < 0x80 && !kNameByte[U(p[n + 1])]) {
      q = p + 1 + n;
      colon = s.colon;
      shape_ = &s, predicted_ = true;
    }
  }
  if (!q) q = QName(p + 1, &colon);
  const std::string_view qname(p + 1, static_cast<std::size_t>(q - p - 1));
  element_ = qname;
  raw_.clear();
  values_.size = 0;
  declarations_ = false;
  for (;;) {
    const char* s = Space(q);
    if (*s == '>') return OpenTag(p, s + 1, qname, colon, false), s + 1;
    if (*s == '/') {
      Need(s + 1);
      if (s[1] != '>') Fail(s, kInvalid);
      return OpenTag(p, s + 2, qname, colon, true), s + 2;
    }
    if (s == q) Fail(s, kInvalid);  // attributes are parted by white space
    q = Attribute(s);
  }
}

// The attribute name at p when it is the one `shape` has next, byte for
// byte and ended there: a name checked before. Otherwise nothing.
inline const char* XmlScanner::NextName(const Shape& shape, const char* p, std::size_t* colon) const {
  const std::size_t i = raw_.size();
  if (i >= shape.ends.size()) return nullptr;
  const std::size_t at = i == 0 ? shape.element : shape.ends[i - 1];
  const std::size_t n = shape.ends[i] - at;
  if (static_cast<std::size_t>(end_ - p) <= n || !SameBytes(p, shape.names.data() + at, n) || U(p[n]) >= 0x80 ||
      kNameByte[U(p[n])])
    return nullptr;
  const std::size_t local = shape.attributes[i].local.size();
  *colon = local == n ? kNone : n - local - 1;
  return p + n;
}

// The next attribute name as the tag's shape or the other way of its set
// has it (when that has the same names so far), or nothing: the tag is of
// neither shape.
inline const char* XmlScanner::PredictedName(const char* p, std::size_t* colon) {
  if (const char* q = NextName(*shape_, p, colon)) return q;
  Shape* const other = OtherWay();
  if (SameSoFar(*other, raw_.size())) {
    if (const char* q = NextName(*other, p, colon)) return shape_ = other, q;
  }
  Unpredicted();
  return nullptr;
}

// No shape has the tag's names: the way used longer ago is the place for them.
void XmlScanner::Unpredicted() {
  Shape* const other = OtherWay();
  if (other->used < shape_->used) shape_ = other;
  predicted_ = false;
}

// True when the shape has the element name and the first `count`
// attribute names of the tag being read, byte for byte.
bool XmlScanner::SameSoFar(const Shape& shape, std::size_t count) const {
  if (count == 0 || shape.ends.size() < count || !OpensAs(shape, element_, raw_[0].qname)) return false;
  for (std::size_t j = 1; j < count; ++j) {
    const std::string_view n = raw_[j].qname;
    const std::size_t at = shape.ends[j - 1];
    if (shape.ends[j] - at != n.size() || !SameBytes(n.data(), shape.names.data() + at, n.size())) return false;
  }
  return true;
}

// XML 1.0 §3.1 [41] Attribute: Name Eq AttValue.
const char* XmlScanner::Attribute(const char* p) {
  std::size_t colon;
  const char* q = predicted_ ? PredictedName(p, &colon) : nullptr;
  if (!q) {
    q = QName(p, &colon);
    if (raw_.empty()) ChooseShape(std::string_view(p, static_cast<std::size_t>(q - p)));
  }
  raw_.push_back({std::string_view(p, static_cast<std::size_t>(q - p)), colon, values_.size});
  if (IsDeclaration(raw_.back())) declarations_ = true;
  if (end_ - q > 1 && q[0] == '=' && (q[1] == '"' || q[1] == '\'')) {  // as most are written
    const char* v = SkipValue(q + 2, end_);
    if (v < end_ && *v == q[1]) {  // and the value a plain run
      values_.PutEnded(q + 2, static_cast<std::size_t>(v - q - 2));
      return v + 1;
    }
    return AttributeValue(q + 1);
  }
  q = Space(q);
  if (*q != '=') Fail(q, kInvalid);
  q = Space(q + 1);
  return AttributeValue(q);
}

// XML 1.0 §2.3 [10] AttValue, normalised as §3.3.3 says for CDATA
// attributes: references replaced, each white space character (CR LF as
// one) a space; no '<' in it.
const char* XmlScanner::AttributeValue(const char* p) {
  const char quote = *p;
  if (quote != '"' && quote != '\'') Fail(p, kInvalid);
  const char* q = p + 1;
  for (;;) {
    const char* run = q;
    q = SkipValue(q, end_);
    if (q < end_ && *q == quote) {  // the whole value, or the rest of it, in one run
      values_.PutEnded(run, static_cast<std::size_t>(q - run));
      return q + 1;
    }
    values_.Put(run, static_cast<std::size_t>(q - run));
    Need(q);
    const char c = *q;
    if (c == quote) break;
    if (c == '<') Fail(q, kInvalid);
    if (c == '"' || c == '\'') {
      values_.Put(*q++);
      continue;
    }
    if (c == '&') {
      scratch_.clear();
      q = Reference(q, scratch_);
      values_.Put(scratch_.data(), scratch_.size());
    } else if (c == '\t' || c == '\n' || c == '\r') {
      if (c == '\r') Need(q + 1);
      q += (c == '\r' && q[1] == '\n') ? 2 : 1;
      values_.Put(' ');
    } else {
      const char* n = Char(q);
      values_.Put(q, static_cast<std::size_t>(n - q));
      q = n;
    }
  }
  values_.Put('\0');
  return q + 1;
}

// The place of the shape of a tag: chosen by a few bytes of its element's
// name and of its first attribute's (empty: none).
inline XmlScanner::Shape* XmlScanner::ShapeOf(std::string_view qname, std::string_view first) {
  std::size_t h = qname.size() * 31 + U(qname.back()) * 7 + U(qname[qname.size() / 2]);
  if (!first.empty()) h = h * 33 + first.size() * 7 + U(first.back()) + U(first[first.size() / 2]) * 5;
  return shapes_ + 2 * ((h ^ (h >> 6)) % (std::size(shapes_) / 2));
}

// The shape of the tag being read, by its element's and first attribute's
// (empty: none) names: the way of their set that has them, or else the
// place for it.
inline void XmlScanner::ChooseShape(std::string_view first) {
  shape_ = ShapeOf(element_, first);
  predicted_ = true;
  if (OpensAs(*shape_, element_, first)) return;
  ++shape_;
  if (OpensAs(*shape_, element_, first)) return;
  Unpredicted();
}

// True when the shape's element name is `qname` and its first attribute
// name `first` (or it has none when that is empty), byte for byte.
inline bool XmlScanner::OpensAs(const Shape& shape, std::string_view qname, std::string_view first) const {
  if (shape.element != qname.size() || !SameBytes(qname.data(), shape.names.data(), qname.size())) return false;
  if (first.empty()) return shape.ends.empty();
  return !shape.ends.empty() && shape.ends[0] - shape.element == first.size() &&
         SameBytes(first.data(), shape.names.data() + shape.element, first.size());
}

// A start tag read whole: its namespace declarations take effect for it
// and its content (Namespaces §6.1), then its names are resolved and it
// goes to the handler. A tag of a shape seen before takes the names
// resolved then.
void XmlScanner::OpenTag(const char* p, const char* next, std::string_view qname, std::size_t colon, bool empty) {
  token_ = p;
  const std::size_t before = declarations_ ? bindings_.size() : 0;
  if (raw_.empty() && !(predicted_ && shape_->ends.empty())) ChooseShape({});
  if (predicted_ && shape_->ends.size() != raw_.size()) {
    if (SameSoFar(*OtherWay(), raw_.size()) && OtherWay()->ends.size() == raw_.size()) {
      shape_ = OtherWay();
    } else {
      Unpredicted();
    }
  }
  Shape* const shape = declarations_ ? nullptr : shape_;
  std::string_view ns;
  std::size_t count;  // of the attributes in attributes_
  if (shape) shape->used = ++tags_;
  if (shape && predicted_ && shape->generation == bindingsGeneration_) {
    ns = shape->ns;
    count = raw_.size();
    if (attributes_.size() < count) attributes_.resize(count);
    for (std::size_t i = 0; i < count; ++i) attributes_[i] = {shape->attributes[i], values_.data() + raw_[i].value};
  } else {
    CheckDuplicates();
    for (const RawAttribute& a : raw_) {
      if (!declarations_) break;
      const std::string_view uri(values_.data() + a.value);
      if (a.colon == kNone && a.qname == "xmlns") Declare({}, uri);
      if (a.colon == 5 && a.qname.substr(0, 5) == "xmlns") Declare(a.qname.substr(6), uri);
    }
    if (declarations_ && bindings_.size() != before) ++bindingsGeneration_;
    int binding;
    ns = Resolve(colon == kNone ? std::string_view() : qname.substr(0, colon), &binding);
    if (colon != kNone && binding < 0) Fail(p, "unbound prefix");
    ResolveAttributes(p);
    count = attributes_.size();
    CheckExpandedDuplicates();
    if (shape) Keep(*shape, qname, colon, ns);
  }
  rootSeen_ = true;
  if (!open_.empty()) {
    OpenElement& parent = open_.back();
    if (shape) {
      if (!parent.parent && parent.shape) parent.shape->firstChild = shape;
      parent.child = shape;
    }
    parent.parent = true;
  }
  open_.push_back({names_.size, qname.size(), colon, ns, declarations_ && bindings_.size() != before, before, shape,
                   shape ? shape->firstChild : nullptr, false});
  names_.Put(qname.data(), qname.size());
  const XmlName name{ns, colon == kNone ? qname : qname.substr(colon + 1)};
  Event(p, next);
  if (!stream_.OnStart(name, XmlAttributes(attributes_.data(), count)) || !empty) return;
  Close(p, next);
}

// The attributes of the tag read, namespace declarations left out, their names resolved.
void XmlScanner::ResolveAttributes(const char* p) {
  attributes_.clear();
  for (const RawAttribute& a : raw_) {
    if (declarations_ && IsDeclaration(a)) continue;
    const char* value = values_.data() + a.value;
    if (a.colon == kNone) {
      attributes_.push_back({{{}, a.qname}, value});  // Namespaces §6.2: no prefix, no namespace
      continue;
    }
    int b;
    const std::string_view uri = Resolve(a.qname.substr(0, a.colon), &b);
    if (b < 0) Fail(p, "unbound prefix");
    attributes_.push_back({{uri, a.qname.substr(a.colon + 1)}, value});
  }
}

// Remembers the names of the tag read (without namespace declarations)
// as they were resolved and checked.
void XmlScanner::Keep(Shape& shape, std::string_view qname, std::size_t colon, std::string_view ns) {
  shape.generation = bindingsGeneration_;
  shape.names.assign(qname);
  shape.element = qname.size();
  shape.colon = colon;
  shape.firstChild = nullptr;
  shape.ends.clear();
  for (const RawAttribute& a : raw_) {
    shape.names.append(a.qname);
    shape.ends.push_back(shape.names.size());
  }
  shape.ns = ns;
  shape.attributes.clear();
  std::size_t at = shape.element;
  for (std::size_t i = 0; i < raw_.size(); ++i) {
    const std::string_view own(shape.names.data() + at, raw_[i].qname.size());
    shape.attributes.push_back({attributes_[i].name.ns, raw_[i].colon == kNone ? own : own.substr(raw_[i].colon + 1)});
    at = shape.ends[i];
  }
}

// Namespaces §6.3: no two attributes with the same expanded name (those
// without a prefix were compared by their names already).
void XmlScanner::CheckExpandedDuplicates() {
  std::vector<std::pair<std::string_view, std::string_view>>& names = expanded_;
  names.clear();
  for (const XmlAttribute& a : attributes_) {
    if (!a.name.ns.empty()) names.emplace_back(a.name.ns, a.name.local);
  }
  if (names.size() < 2) return;
  if (names.size() <= 16) {
    for (std::size_t i = 0; i < names.size(); ++i)
      for (std::size_t j = i + 1; j < names.size(); ++j)
        if (names[i].second == names[j].second && names[i].first == names[j].first)
          Fail(token_, "duplicate attribute");  // the local names first: they mostly differ
    return;
  }
  std::sort(names.begin(), names.end());
  if (std::adjacent_find(names.begin(), names.end()) != names.end()) Fail(token_, "duplicate attribute");
}

// XML 1.0 §3.1 WFC: Unique Att Spec.
void XmlScanner::CheckDuplicates() {
  if (raw_.size() < 2) return;
  if (raw_.size() <= 32) {
    for (std::size_t i = 0; i < raw_.size(); ++i)
      for (std::size_t j = i + 1; j < raw_.size(); ++j)
        if (raw_[i].qname == raw_[j].qname) Fail(token_, "duplicate attribute");
    return;
  }
  std::vector<std::string_view> names;
  for (const RawAttribute& a : raw_) names.push_back(a.qname);
  std::sort(names.begin(), names.end());
  if (std::adjacent_find(names.begin(), names.end()) != names.end()) Fail(token_, "duplicate attribute");
}

// Namespaces §3 [1]-[3] and the constraints of §3 on the prefixes xml and
// xmlns; §5 (Namespaces 1.0): a prefix may not be undeclared.
void XmlScanner::Declare(std::string_view prefix, std::string_view uri) {
  if (prefix == "xmlns") Fail(token_, "reserved prefix (xmlns) must not be declared or undeclared");
  if (!prefix.empty() && uri.empty()) Fail(token_, "must not undeclare prefix");
  if (prefix == "xml") {
    if (uri != kXmlNamespace)
      Fail(token_, "reserved prefix (xml) must not be undeclared or bound to another namespace name");
  } else if (uri == kXmlNamespace || uri == kXmlnsNamespace) {
    Fail(token_, "prefix must not be bound to one of the reserved namespace names");
  }
  Binding& b = bindings_.emplace_back(Binding{std::string(prefix), std::string(uri), -1});
  const auto [at, added] = innermost_.try_emplace(b.prefix, static_cast<int>(bindings_.size() - 1));
  if (!added) {
    b.shadowed = at->second;
    at->second = static_cast<int>(bindings_.size() - 1);
  }
}

// Ends the bindings of an element that closes, the ones they hid in force again.
void XmlScanner::Undeclare(std::size_t keep) {
  while (bindings_.size() > keep) {
    const Binding& b = bindings_.back();
    if (b.shadowed < 0) {
      innermost_.erase(b.prefix);
    } else {
      innermost_[b.prefix] = b.shadowed;
    }
    bindings_.pop_back();
  }
  ++bindingsGeneration_;
}

// The namespace a prefix (empty: the default) is bound to in scope, and the
// binding's index (-1 when there is none; an undeclared default namespace
// has an index and no namespace). The last lookups are remembered until the
// bindings change.
std::string_view XmlScanner::Resolve(std::string_view prefix, int* binding) {
  const std::size_t slot =
      prefix.empty() ? 0 : (prefix.size() * 7 + U(prefix.front()) * 3 + U(prefix.back())) % std::size(cache_);
  CachedBinding& cached = cache_[slot];
  if (cached.generation == bindingsGeneration_ && cached.prefix == prefix) {
    *binding = cached.index;
    return cached.uri;
  }
  const auto found = innermost_.find(prefix);
  *binding = found == innermost_.end() ? -1 : found->second;
  if (*binding < 0) {
    if (prefix.empty()) cached = {bindingsGeneration_, -1, {}, {}};
    return {};
  }
  const Binding& b = bindings_[static_cast<std::size_t>(*binding)];
  cached = {bindingsGeneration_, *binding, b.prefix, b.uri};
  return b.uri;
}

// XML 1.0 §3.1 [42] ETag: '</' Name S? '>', the name the start tag's.
const char* XmlScanner::EndTag(const char* p) {
  if (!open_.empty()) {
    // Nearly always the open element's name byte for byte, then '>': a
    // name already checked, so nothing is left to check.
    const OpenElement& e = open_.back();
    const char* name = p + 2;
    if (static_cast<std::size_t>(end_ - name) > e.length && name[e.length] == '>' &&
        SameBytes(name, names_.data() + e.name, e.length)) {
      Close(p, name + e.length + 1);
      return name + e.length + 1;
    }
  }
  std::size_t colon;
  const char* q = QName(p + 2, &colon);
  const char* s = Space(q);
  if (*s != '>') Fail(s, kInvalid);
  if (open_.empty()) Fail(p, rootSeen_ ? "junk after document element" : kInvalid);
  const OpenElement& e = open_.back();
  if (std::string_view(p + 2, static_cast<std::size_t>(q - p - 2)) != std::string_view(names_.data() + e.name, e.length))
    Fail(p + 2, "mismatched tag");
  Close(p, s + 1);
  return s + 1;
}

void XmlScanner::Close(const char* p, const char* next) {
  const OpenElement& e = open_.back();
  const std::string_view qname(names_.data() + e.name, e.length);
  Event(p, next);
  stream_.OnEnd({e.ns, e.colon == kNone ? qname : qname.substr(e.colon + 1)});
  // The handler reads nothing of the scanner's: e is as it was.
  names_.size = e.name;
  const bool declares = e.declares;
  const std::size_t keep = e.bindings;
  open_.pop_back();
  if (declares) Undeclare(keep);
}

// XML 1.0 §2.5 [15]: '<!--' ((Char - '-') | ('-' (Char - '-')))* '-->'.
const char* XmlScanner::Comment(const char* p) {
  const char* q = p + 4;
  for (;;) {
    while (q < end_ && kText[U(*q)] == kPlain && *q != '-') ++q;
    Need(q);
    if (*q == '-') {
      Need(q + 1);
      if (q[1] == '-') {
        Need(q + 2);
        if (q[2] != '>') Fail(q, kInvalid);
        return q + 3;
      }
      ++q;
    } else {
      q = Char(q);
    }
  }
}

// XML 1.0 §2.6 [16], [17]: '<?' PITarget (S (Char* - (Char* '?>' Char*)))? '?>';
// the target is no "xml" in any case (the declaration was read before),
// and no colon (Namespaces §7).
const char* XmlScanner::Instruction(const char* p) {
  std::size_t colon;
  const char* q = QName(p + 2, &colon);
  if (colon != kNone) Fail(p + 2, kInvalid);
  const std::string_view target(p + 2, static_cast<std::size_t>(q - p - 2));
  if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
    Fail(p, target == "xml" ? "XML or text declaration not at start of entity" : kInvalid);
  if (!IsSpace(*q)) {
    if (*q != '?') Fail(q, kInvalid);
    Need(q + 1);
    if (q[1] != '>') Fail(q, kInvalid);
    return q + 2;
  }
  for (;;) {
    while (q < end_ && kText[U(*q)] == kPlain && *q != '?') ++q;
    Need(q);
    if (*q == '?') {
      Need(q + 1);
      if (q[1] == '>') return q + 2;
      ++q;
    } else {
      q = Char(q);
    }
  }
}

// XML 1.0 §2.7 [18]-[21]: the text of a CDATA section as it stands, line
// ends normalised (§2.11).
const char* XmlScanner::CData(const char* p) {
  const char* q = p + 9;
  scratch_.clear();
  for (;;) {
    const char* run = q;
    while (q < end_ && kText[U(*q)] == kPlain) ++q;
    scratch_.append(run, static_cast<std::size_t>(q - run));
    Need(q, "unclosed CDATA section");
    if (*q == ']') {
      Need(q + 2, "unclosed CDATA section");
      if (q[1] == ']' && q[2] == '>') break;
      scratch_ += *q++;
    } else if (*q == '\r') {
      Need(q + 1, "unclosed CDATA section");
      q += q[1] == '\n' ? 2 : 1;
      scratch_ += '\n';
    } else if (*q == '<' || *q == '&') {
      scratch_ += *q++;
    } else {
      const char* n = Char(q);
      scratch_.append(q, static_cast<std::size_t>(n - q));
      q = n;
    }
  }
  Event(p, q + 3);
  if (!scratch_.empty()) stream_.OnText(scratch_);
  return q + 3;
}

}  // namespace zumt::spreadsheet
