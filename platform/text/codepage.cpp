// Code page conversions: Windows-1251 both ways and any Windows code page to UTF-8.
#include "platform/text/codepage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/text/double_byte.h"

namespace zumt::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsDoubleByte(int codepage) {
  return codepage == 932 || codepage == 936 || codepage == 949 || codepage == 950;
}

using ByteTable = std::array<char32_t, 256>;

struct SingleBytePage {
  int number;
  ByteTable table;
};

// Every other single-byte code page, generated once from Python's codecs by
// scripts/make_codepage_tables.py, in ascending order of number. Compiled in
// on every platform: one implementation, and none that depends on which
// conversions the system happens to install.
constexpr SingleBytePage kSingleBytePages[] = {
#include "platform/text/codepage_tables.inc"
};

static_assert(std::is_sorted(std::begin(kSingleBytePages), std::end(kSingleBytePages),
                             [](const SingleBytePage& a, const SingleBytePage& b) { return a.number < b.number; }),
              "the tables are looked up by binary search");

// Windows-1251, the code page of this program's users and of its report,
// written out here: the encoder below is derived from it as well.
constexpr ByteTable kCp1251 = [] {
  constexpr char32_t kHigh[128] = {
      0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
      0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
      0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
      0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98: undefined
      0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
      0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
      0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
      0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
  };
  ByteTable table{};
  for (int b = 0; b < 0x80; ++b) table[b] = static_cast<char32_t>(b);
  for (int b = 0x80; b < 0xC0; ++b) table[b] = kHigh[b - 0x80];
  for (int b = 0xC0; b < 0x100; ++b) table[b] = 0x0410 + static_cast<char32_t>(b - 0xC0);  // А..я
  return table;
}();

// The decoding table of a single-byte code page; unknown code pages fall
// back to Windows-1251, the code page of this program's users.
const ByteTable& TableFor(int codepage) {
  if (codepage == 1251) return kCp1251;
  const auto* const end = std::end(kSingleBytePages);
  const auto* const it = std::lower_bound(std::begin(kSingleBytePages), end, codepage,
                                          [](const SingleBytePage& page, int n) { return page.number < n; });
  return it != end && it->number == codepage ? it->table : kCp1251;
}

// Next code point of UTF-8 text; malformed bytes give U+FFFD one at a time.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = (b0 >= 0xF0 && b0 < 0xF5) ? 4 : (b0 >= 0xE0) ? 3 : (b0 >= 0xC2 && b0 < 0xE0) ? 2 : 0;
  if (b0 >= 0xF5) len = 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return kReplacement;
  }
  char32_t cp = b0 & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += len;
  return cp;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string CodepageToUtf8(std::string_view bytes, int codepage) {
  if (IsDoubleByte(codepage)) return DoubleByteToUtf8(bytes, codepage);
  const ByteTable& table = TableFor(codepage);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) AppendUtf8(out, table[static_cast<unsigned char>(c)]);
  return out;
}

std::string Cp1251ToUtf8(std::string_view cp1251) { return CodepageToUtf8(cp1251, 1251); }

namespace {

// Reverse of the Windows-1251 table: one byte per code point up to the
// highest one the code page holds (U+2122), 0 where it has none.
constexpr char32_t kCp1251Top = 0x2122;
constexpr std::array<unsigned char, kCp1251Top + 1> kToCp1251 = [] {
  std::array<unsigned char, kCp1251Top + 1> r{};
  for (int b = 0x80; b < 256; ++b)
    if (kCp1251[b] != kReplacement) r[kCp1251[b]] = static_cast<unsigned char>(b);
  return r;
}();

// The Cyrillic block U+0400..U+047F in Windows-1251, "?" where the code page
// lacks a letter, laid out for the two bytes of its UTF-8 form read as one
// little-endian word w = lead | trail << 8: the index is w & 0x3F01 rotated
// by a byte, (lead & 1) << 8 | (trail & 0x3F), so D0 xx fills 0..0x3F and
// D1 xx fills 0x100..0x13F.
constexpr std::array<char, 0x140> kCyrillicPairs = [] {
  std::array<char, 0x140> r{};
  for (auto& c : r) c = '?';
  for (char32_t cp = 0x400; cp < 0x480; ++cp) {
    const unsigned index = ((cp >> 6) & 1) << 8 | (cp & 0x3F);
    if (kToCp1251[cp] != 0) r[index] = static_cast<char>(kToCp1251[cp]);
  }
  return r;
}();

}  // namespace

void AppendUtf8AsCp1251(std::string& out, std::string_view utf8) {
  // Never more bytes out than in. Plain pointers in the loop: stores through
  // a std::string's characters could alias anything and force reloads.
  const std::size_t start = out.size();
  out.resize(start + utf8.size());
  char* dst = out.data() + start;
  const auto* const begin = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* p = begin;
  const auto* const end = begin + utf8.size();
  const auto* const stop4 = end - std::min<std::size_t>(utf8.size(), 3);  // four bytes left before it
  // Windows-1251 for the two bytes of a Cyrillic letter read as one word.
  const auto cyrillic = [](std::uint16_t w) {
    const std::uint16_t key = w & 0x3F01;
    return kCyrillicPairs[static_cast<std::uint16_t>((key >> 8) | (key << 8))];
  };
  while (p < end) {
    // ASCII and two-byte Cyrillic (U+0400..U+047F, lead byte D0 or D1), which
    // make up nearly all of this program's text, four bytes at a time: two
    // letters, four ASCII characters, or else one character of either kind.
    if constexpr (std::endian::native == std::endian::little) {  // words read as little-endian
      while (p < stop4) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        if ((w & 0xC0FEC0FEu) == 0x80D080D0u) {  // D0/D1 and a continuation byte, twice
          dst[0] = cyrillic(static_cast<std::uint16_t>(w));
          dst[1] = cyrillic(static_cast<std::uint16_t>(w >> 16));
          dst += 2;
          p += 4;
        } else if ((w & 0x80808080u) == 0) {
          std::memcpy(dst, &w, 4);
          dst += 4;
          p += 4;
        } else if ((w & 0x80) == 0) {
          *dst++ = static_cast<char>(w);
          ++p;
        } else if ((w & 0xC0FE) == 0x80D0) {
          *dst++ = cyrillic(static_cast<std::uint16_t>(w));
          p += 2;
        } else {
          break;
        }
      }
      // The same one character at a time for the last three bytes.
      while (end - p >= 2) {
        std::uint16_t w;
        std::memcpy(&w, p, 2);
        if ((w & 0x80) == 0) {
          *dst++ = static_cast<char>(w);
          ++p;
        } else if ((w & 0xC0FE) == 0x80D0) {
          *dst++ = cyrillic(w);
          p += 2;
        } else {
          break;
        }
      }
    }
    if (p == end) break;
    if (*p < 0x80) {  // ASCII: the last byte (any byte on a big-endian machine)
      *dst++ = static_cast<char>(*p++);
      continue;
    }
    // Everything else, malformed bytes included, one code point at a time.
    std::size_t i = static_cast<std::size_t>(p - begin);
    const char32_t cp = NextCodePoint(utf8, i);
    p = begin + i;
    const unsigned char c = cp <= kCp1251Top ? kToCp1251[cp] : 0;
    *dst++ = c != 0 ? static_cast<char>(c) : '?';
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
}

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  AppendUtf8AsCp1251(out, utf8);
  return out;
}

}  // namespace zumt::text
