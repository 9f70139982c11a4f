// SharedStrings: the <si> items of the shared strings part streamed and decoded.
#include "platform/spreadsheet/xlsx/shared_strings.h"

#include "platform/spreadsheet/xlsx/rich_text.h"
#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/spreadsheet/xml/xml_stream.h"

namespace zumt::spreadsheet::xlsx {

namespace {

class Items final : public XmlHandler {
 public:
  Items(std::string& text, std::vector<std::size_t>& ends, std::size_t limit, std::size_t countLimit)
      : text_(text), ends_(ends), limit_(limit), countLimit_(countLimit) {}

  void StartElement(const XmlName& name, const XmlAttributes&) override {
    if (depth_ > 0) {
      ++depth_;
      item_.Start(name.local);
    } else if (name.local == "si") {
      depth_ = 1;
    }
  }
  void EndElement(const XmlName& name) override {
    if (depth_ == 0) return;
    if (--depth_ > 0) {
      item_.End(name.local);
      return;
    }
    item_.TakeInto(text_);
    if (text_.size() > limit_)
      throw SpreadsheetError("the shared strings hold too much text for the workbook");
    if (ends_.size() >= countLimit_)
      throw SpreadsheetError("too many shared strings for the size of the workbook");
    ends_.push_back(text_.size());
  }
  void Text(std::string_view text) override {
    if (depth_ == 0) return;
    item_.Text(text);
    if (item_.RawSize() > limit_)
      throw SpreadsheetError("the shared strings hold too much text for the workbook");
  }

 private:
  std::string& text_;
  std::vector<std::size_t>& ends_;
  const std::size_t limit_;
  const std::size_t countLimit_;
  RichText item_;
  int depth_ = 0;  // inside an <si>
};

}  // namespace

SharedStrings::SharedStrings(const ZipArchive& zip, std::string_view name, std::size_t partLimit,
                             std::size_t textLimit, std::size_t countLimit) {
  Items items(text_, ends_, textLimit, countLimit);
  XmlStream::ParseEntry(zip, name, partLimit, items);
  text_.shrink_to_fit();
  ends_.shrink_to_fit();
}

}  // namespace zumt::spreadsheet::xlsx
