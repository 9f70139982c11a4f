// MakeZip: small zip archives built in memory for the tests, sound or tampered with field by field.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zumt::spreadsheet::testutil {

struct ZipEntry {
  ZipEntry(std::string n, std::string d, bool deflated = true)
      : name(std::move(n)), data(std::move(d)), deflate(deflated) {}

  std::string name;
  std::string data;
  bool deflate;
  // Faults put in on purpose: what the central directory states instead of
  // the truth, and a central entry that points at another entry's bytes.
  std::optional<std::uint64_t> statedSize;
  std::optional<std::uint32_t> statedCrc;
  std::optional<std::uint16_t> method;
  std::uint16_t flags = 0;
  int sameBytesAs = -1;  // index of an earlier entry whose local header this one points at

  ZipEntry& StatedSize(std::uint64_t v) { return statedSize = v, *this; }
  ZipEntry& StatedCrc(std::uint32_t v) { return statedCrc = v, *this; }
  ZipEntry& Method(std::uint16_t v) { return method = v, *this; }
  ZipEntry& Flags(std::uint16_t v) { return flags = v, *this; }
  ZipEntry& SameBytesAs(int i) { return sameBytesAs = i, *this; }
};

inline std::string RawDeflate(const std::string& data) {
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, data.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// The archive of `entries` in their order; with `zip64`, sizes and offsets
// go into zip64 extra fields and a zip64 end of central directory record.
inline std::vector<std::uint8_t> MakeZip(const std::vector<ZipEntry>& entries, bool zip64 = false) {
  std::vector<std::uint8_t> out;
  auto put16 = [&](std::uint64_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto put32 = [&](std::uint64_t v) {
    put16(v & 0xFFFF);
    put16((v >> 16) & 0xFFFF);
  };
  auto put64 = [&](std::uint64_t v) {
    put32(v & 0xFFFFFFFF);
    put32(v >> 32);
  };
  auto putStr = [&](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
  struct Done {
    std::uint64_t offset, csize, size;
    std::uint32_t crc;
    std::uint16_t method;
  };
  std::vector<Done> done;
  for (const ZipEntry& e : entries) {
    if (e.sameBytesAs >= 0) {
      done.push_back(done[e.sameBytesAs]);
      continue;
    }
    const std::string body = e.deflate ? RawDeflate(e.data) : e.data;
    Done d{out.size(), body.size(), e.statedSize.value_or(e.data.size()),
           e.statedCrc.value_or(static_cast<std::uint32_t>(
               crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())))),
           e.method.value_or(e.deflate ? 8 : 0)};
    put32(0x04034b50);
    put16(20);
    put16(e.flags);
    put16(d.method);
    put32(0);
    put32(d.crc);
    put32(zip64 ? 0xFFFFFFFF : d.csize);
    put32(zip64 ? 0xFFFFFFFF : d.size);
    put16(e.name.size());
    put16(zip64 ? 20 : 0);
    putStr(e.name);
    if (zip64) {
      put16(1);
      put16(16);
      put64(d.size);
      put64(d.csize);
    }
    putStr(body);
    done.push_back(d);
  }
  const std::uint64_t cdOffset = out.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& e = entries[i];
    const Done& d = done[i];
    put32(0x02014b50);
    put16(45);
    put16(zip64 ? 45 : 20);
    put16(e.flags);
    put16(d.method);
    put32(0);
    put32(d.crc);
    put32(zip64 ? 0xFFFFFFFF : d.csize);
    put32(zip64 ? 0xFFFFFFFF : d.size);
    put16(e.name.size());
    put16(zip64 ? 28 : 0);
    put16(0);
    put16(0);
    put16(0);
    put32(0);
    put32(zip64 ? 0xFFFFFFFF : d.offset);
    putStr(e.name);
    if (zip64) {
      put16(1);
      put16(24);
      put64(d.size);
      put64(d.csize);
      put64(d.offset);
    }
  }
  const std::uint64_t cdSize = out.size() - cdOffset;
  if (zip64) {
    const std::uint64_t end64 = out.size();
    put32(0x06064b50);
    put64(44);
    put16(45);
    put16(45);
    put32(0);
    put32(0);
    put64(entries.size());
    put64(entries.size());
    put64(cdSize);
    put64(cdOffset);
    put32(0x07064b50);
    put32(0);
    put64(end64);
    put32(1);
  }
  put32(0x06054b50);
  put16(0);
  put16(0);
  put16(zip64 ? 0xFFFF : entries.size());
  put16(zip64 ? 0xFFFF : entries.size());
  put32(zip64 ? 0xFFFFFFFF : cdSize);
  put32(zip64 ? 0xFFFFFFFF : cdOffset);
  put16(0);
  return out;
}

}  // namespace zumt::spreadsheet::testutil
