// BIFF record iteration, CONTINUE pieces and the string forms of BIFF5/7 and BIFF8.
#include "platform/spreadsheet/biff_records.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/text/codepage.h"

namespace zumt::spreadsheet::biff {

double F64(const std::uint8_t* p) {
  std::uint64_t bits = static_cast<std::uint64_t>(Le32(p)) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void ThrowTruncatedRecord(std::size_t pos) {
  throw SpreadsheetError("truncated record at offset " + std::to_string(pos));
}

std::vector<Bytes> WithContinues(Bytes stream, std::size_t& pos, Bytes first) {
  std::vector<Bytes> pieces{first};
  Record rec;
  std::size_t next = pos;
  while (next + 4 <= stream.size() && Le16(&stream[next]) == rt::kContinue) {
    NextRecord(stream, next, rec);
    pieces.push_back(rec.data);
    pos = next;
  }
  return pieces;
}

bool PieceReader::NextPiece() {
  while (offset_ >= pieces_[piece_].size()) {
    if (piece_ + 1 >= pieces_.size()) return false;
    ++piece_;
    offset_ = 0;
  }
  return true;
}

bool PieceReader::AtEnd() { return !Advance(); }

bool PieceReader::U32(std::uint32_t& v) {
  std::uint16_t a, b;
  if (!U16(a) || !U16(b)) return false;
  v = a | (static_cast<std::uint32_t>(b) << 16);
  return true;
}

void PieceReader::Skip(std::size_t n) {
  while (n > 0 && Advance()) {
    const std::size_t step = std::min(n, pieces_[piece_].size() - offset_);
    offset_ += step;
    n -= step;
  }
}

void PieceReader::UnicodeBody(std::size_t cch, std::string* out) {
  std::uint8_t flags;
  if (!Byte(flags)) return;
  std::uint16_t runs = 0;
  std::uint32_t ext = 0;
  if ((flags & 0x08) && !U16(runs)) return;
  if ((flags & 0x04) && !U32(ext)) return;
  Utf16Decoder utf16;
  bool wide = flags & 0x01;
  while (cch > 0) {
    const Bytes piece = pieces_[piece_];
    const std::size_t avail = piece.size() - offset_;
    const std::size_t n = std::min(wide ? avail / 2 : avail, cch);
    if (out) {
      if (wide) {
        utf16.Append(*out, piece.data() + offset_, n);
      } else {
        AppendLatin1(*out, piece.data() + offset_, n);
      }
    }
    offset_ += wide ? 2 * n : n;
    cch -= n;
    if (cch == 0) break;
    // The characters go on in the next CONTINUE, behind a new flags byte
    // (a header that ends its record leaves all of them to the CONTINUE).
    offset_ = piece.size();
    std::uint8_t next;
    if (!Byte(next)) break;
    wide = next & 0x01;
  }
  if (out) utf16.Finish(*out);
  Skip(4 * static_cast<std::size_t>(runs) + ext);
}

void AppendLatin1(std::string& out, const std::uint8_t* p, std::size_t n) {
  // Compressed strings are mostly plain ASCII (codes, numbers): that part is
  // found eight bytes at a time and copied as it is.
  std::size_t ascii = 0;
  for (std::uint64_t v; ascii + 8 <= n; ascii += 8) {
    std::memcpy(&v, p + ascii, 8);
    if (v & 0x8080808080808080u) break;
  }
  while (ascii < n && p[ascii] < 0x80) ++ascii;
  out.append(reinterpret_cast<const char*>(p), ascii);
  p += ascii;
  n -= ascii;
  if (n == 0) return;
  std::size_t size = n;
  for (std::size_t i = 0; i < n; ++i) size += p[i] >> 7;
  std::size_t at = out.size();
  out.resize(at + size);
  char* o = out.data();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = p[i];
    if (c < 0x80) {
      o[at++] = static_cast<char>(c);
    } else {
      o[at++] = static_cast<char>(0xC0 | (c >> 6));
      o[at++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

void Append8Bit(std::string& out, const std::uint8_t* p, std::size_t n, int codepage) {
  std::size_t ascii = 0;
  while (ascii < n && p[ascii] < 0x80) ++ascii;
  out.append(reinterpret_cast<const char*>(p), ascii);
  if (ascii == n) return;
  if (codepage == 1251) {
    out += text::Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(p + ascii), n - ascii));
  } else {
    out +=
        text::CodepageToUtf8(std::string_view(reinterpret_cast<const char*>(p + ascii), n - ascii), codepage);
  }
}

void Utf16Decoder::Append(std::string& out, const std::uint8_t* p, std::size_t nchars) {
  // Sized once for the worst case, 3 bytes per unit (a surrogate pair gives
  // 4 for 2 units) and 3 more for a high surrogate left from the last chunk;
  // the bytes not used are cut off at the end. Plain pointers and a local
  // copy of the pending surrogate: stores through char pointers may alias
  // anything, members included, and would force reloads.
  const std::size_t start = out.size();
  out.resize(start + 3 * nchars + (pending_ ? 3 : 0));
  char* const first = out.data();
  char* o = first + start;
  const std::uint8_t* const end = p + 2 * nchars;
  const std::uint8_t* const stop4 = end - std::min<std::size_t>(2 * nchars, 6);  // four units left before it
  char32_t pending = pending_;
  const auto put = [&o](char32_t cp) {
    if (cp < 0x800) {
      o[0] = static_cast<char>(0xC0 | (cp >> 6));
      o[1] = static_cast<char>(0x80 | (cp & 0x3F));
      o += 2;
    } else if (cp < 0x10000) {
      o[0] = static_cast<char>(0xE0 | (cp >> 12));
      o[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      o[2] = static_cast<char>(0x80 | (cp & 0x3F));
      o += 3;
    } else {
      o[0] = static_cast<char>(0xF0 | (cp >> 18));
      o[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      o[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      o[3] = static_cast<char>(0x80 | (cp & 0x3F));
      o += 4;
    }
  };
  // One unit of any kind; a high surrogate waits for the next unit, which
  // must be a low one, and any other lone surrogate becomes U+FFFD.
  const auto unit = [&](char32_t u) {
    if (pending) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        put(0x10000 + ((pending - 0xD800) << 10) + (u - 0xDC00));
        pending = 0;
        return;
      }
      put(0xFFFD);
      pending = 0;
    }
    if (u < 0x80) {
      *o++ = static_cast<char>(u);
    } else if (u < 0xD800 || u > 0xDFFF) {
      put(u);
    } else if (u <= 0xDBFF) {
      pending = u;
    } else {
      put(0xFFFD);
    }
  };
  constexpr std::uint64_t kLanes = 0x0001000100010001;  // one in each 16-bit lane
  while (p < end) {
    // Four units at a time when none is above U+07FF (ASCII, and Cyrillic,
    // most of the texts' letters), worked out in the 16-bit lanes of one
    // 64-bit word read and stored little-endian.
    while (std::endian::native == std::endian::little && !pending && p < stop4) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      if ((w & (0xF800 * kLanes)) != 0) break;
      p += 8;
      // Adding 0x7F80 sets a lane's top bit exactly when the lane is at
      // least U+0080, without carrying into the next lane.
      const std::uint64_t two = (w + 0x7F80 * kLanes) & (0x8000 * kLanes);
      if (two == 0) {  // four ASCII characters, one byte each
        std::uint64_t x = (w | (w >> 8)) & 0x0000FFFF0000FFFF;
        x |= x >> 16;
        const auto bytes = static_cast<std::uint32_t>(x);
        std::memcpy(o, &bytes, 4);
        o += 4;
        continue;
      }
      // Each lane's two-byte form, lead byte first.
      const std::uint64_t lead = ((w >> 6) & (0x1F * kLanes)) | (0xC0 * kLanes);
      const std::uint64_t trail = (w & (0x3F * kLanes)) | (0x80 * kLanes);
      const std::uint64_t pairs = lead | (trail << 8);
      if (two == 0x8000 * kLanes) {  // four letters, two bytes each
        std::memcpy(o, &pairs, 8);
        o += 8;
        continue;
      }
      // A mix: each lane's bytes (the character itself when it is ASCII)
      // stored as two, the pointer moved on by one or two.
      const std::uint64_t twoLanes = (two >> 15) * 0xFFFF;
      const std::uint64_t mixed = (pairs & twoLanes) | (w & ~twoLanes);
      for (int k = 0; k < 64; k += 16) {
        const auto bytes = static_cast<std::uint16_t>(mixed >> k);
        std::memcpy(o, &bytes, 2);
        o += 1 + ((two >> (k + 15)) & 1);
      }
    }
    // The rest one unit at a time: four that hold one above U+07FF, the
    // last three, or any after a high surrogate.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(end - p) / 2, 4);
    for (std::size_t k = 0; k < n; ++k, p += 2) unit(Le16(p));
  }
  pending_ = pending;
  out.resize(static_cast<std::size_t>(o - first));
}

void Utf16Decoder::Finish(std::string& out) {
  if (pending_) text::AppendUtf8(out, 0xFFFD);
  pending_ = 0;
}

bool ReadString(Bytes rec, std::size_t pos, int countBytes, int biff, int codepage, std::string& out,
                std::size_t* end) {
  if (pos + countBytes > rec.size()) return false;
  const std::size_t cch = countBytes == 1 ? rec[pos] : Le16(&rec[pos]);
  pos += countBytes;
  if (biff >= 8) {
    if (pos >= rec.size()) {
      if (cch != 0) return false;
      if (end) *end = pos;
      return true;
    }
    const Bytes pieces[1] = {rec};
    PieceReader reader(pieces, 0, pos);
    reader.UnicodeBody(cch, &out);
    if (end) *end = reader.Position(rec.data());
    return true;
  }
  const std::size_t n = std::min(cch, rec.size() - pos);
  Append8Bit(out, &rec[pos], n, codepage);
  if (end) *end = pos + n;
  return true;
}

}  // namespace zumt::spreadsheet::biff
