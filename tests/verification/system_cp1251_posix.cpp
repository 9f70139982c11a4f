// Windows-1251 from UTF-8 and back through iconv, the tests' own oracle for the report's bytes.
#include <iconv.h>

#include <stdexcept>
#include <string>

#include "verification/expected_report.h"

namespace zumt::expect {
namespace {

// The whole text is converted in one iconv call into a buffer of three bytes per input byte plus
// one. The output is cut to what was written, and any failed conversion throws with the offending
// text.
std::string Iconv(const char* to, const char* from, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv");
  std::string out(text.size() * 3 + 1, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size(), outLeft = out.size();
  char* o = out.data();
  const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1))
    throw std::runtime_error(std::string("test text not in ") + to + ": " + text);
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

// Cp1251 and Utf8 are inverse directions of the same conversion.
std::string Cp1251(const std::string& utf8) { return Iconv("CP1251", "UTF-8", utf8); }
std::string Utf8(const std::string& cp1251) { return Iconv("UTF-8", "CP1251", cp1251); }

}  // namespace zumt::expect
