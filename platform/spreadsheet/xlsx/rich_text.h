// RichText: the text of a shared or inline string (<si>, <is>): plain or in runs, phonetic guides left out.
// Format: ECMA-376 Part 1, 18.4.8 si, 18.4.4 r (runs), and a cell's inline string.
#pragma once

#include <string>
#include <string_view>

#include "platform/spreadsheet/xml/xml_stream.h"

namespace zumt::spreadsheet::xlsx {

// Gathers the text of one string item from the events inside it: the <t>
// of a plain string, or the <t> of every run <r> joined; the <t> inside
// phonetic runs (<rPh>, readings shown above East Asian text) is not part
// of the value. Take() decodes the _xHHHH_ escapes.
class RichText {
 public:
  void Start(std::string_view local) {
    if (local == "t") {
      inT_ = phonetic_ == 0;
    } else if (local == "rPh") {
      ++phonetic_;
    }
  }
  void End(std::string_view local) {
    if (local == "t") {
      inT_ = false;
    } else if (local == "rPh" && phonetic_ > 0) {
      --phonetic_;
    }
  }
  void Text(std::string_view text) {
    if (inT_) raw_.append(text);
  }
  std::size_t RawSize() const { return raw_.size(); }
  // The text gathered so far, decoded; the gatherer is empty again.
  std::string Take();
  // The same, appended to `out`.
  void TakeInto(std::string& out);

 private:
  std::string raw_;
  bool inT_ = false;
  int phonetic_ = 0;
};

// Text with the _xHHHH_ escapes of the format decoded: a UTF-16 code unit in
// four hex digits stands for a character that XML cannot carry (a control
// character such as _x000D_) or that the writer chose to escape; "_x005F_"
// is the underscore itself, so "_x005F_x000D_" reads "_x000D_". Surrogate
// pairs are joined; a lone surrogate becomes U+FFFD.
std::string DecodeEscapes(std::string_view text);
// The same, appended to `out`.
void AppendDecoded(std::string& out, std::string_view text);

}  // namespace zumt::spreadsheet::xlsx
