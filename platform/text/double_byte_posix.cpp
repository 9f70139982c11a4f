// DoubleByteToUtf8 on POSIX: iconv, one character at a time past a bad byte.
#include <iconv.h>

#include <string>

#include "platform/text/codepage.h"
#include "platform/text/double_byte.h"

namespace zumt::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

char32_t ReadUtf32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (char32_t(p[3]) << 24);
}

}  // namespace

std::string DoubleByteToUtf8(std::string_view bytes, int codepage) {
  Converter cd("UTF-32LE", ("CP" + std::to_string(codepage)).c_str());
  if (!cd.ok()) return Cp1251ToUtf8(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    unsigned char buf[4] = {};
    char* outPtr = reinterpret_cast<char*>(buf);
    size_t outLeft = sizeof buf;
    char* inPtr = const_cast<char*>(p);
    size_t rc = iconv(cd.get(), &inPtr, &left, &outPtr, &outLeft);
    if (outLeft == 0) AppendUtf8(out, ReadUtf32(buf));
    if (rc == static_cast<size_t>(-1) && outLeft != 0) {
      // Undefined or cut-off sequence: replace one byte and go on.
      AppendUtf8(out, kReplacement);
      ++inPtr;
      --left;
      iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    p = inPtr;
  }
  return out;
}

}  // namespace zumt::text
