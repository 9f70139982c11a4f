// OfficeOpenXmlWorkbook: the package's main part found; the workbook itself is not read yet.
#include "platform/spreadsheet/ooxml_workbook.h"

#include <array>

#include "platform/spreadsheet/xml_stream.h"

namespace zumt::spreadsheet {

namespace {

constexpr std::size_t kMaxPartSize = std::size_t{512} << 20;

// [Content_Types].xml: the first Override whose content type is a
// spreadsheet main part.
class ContentTypes final : public XmlHandler {
 public:
  void StartElement(const XmlName& name, const XmlAttributes& attributes) override {
    if (name.local != "Override") return;
    const char* type = attributes.Get("ContentType");
    const char* part = attributes.Get("PartName");
    if (!type || !part) return;
    static constexpr std::array<std::string_view, 4> kMain = {
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
        "application/vnd.ms-excel.sheet.macroEnabled.main+xml",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
        "application/vnd.ms-excel.template.macroEnabled.main+xml",
    };
    for (std::string_view m : kMain) {
      if (m == type) main = part;
    }
    if (std::string_view(type) == "application/vnd.ms-excel.sheet.binary.macroEnabled.main") binary = true;
  }
  void EndElement(const XmlName&) override {}
  void Text(std::string_view) override {}
  bool Done() const override { return !main.empty(); }

  std::string main;
  bool binary = false;
};

}  // namespace

std::string OfficeOpenXmlMainPart(const ZipArchive& zip) {
  ContentTypes types;
  XmlStream::ParseEntry(zip, "[Content_Types].xml", kMaxPartSize, types);
  if (types.main.empty()) {
    throw SpreadsheetError(types.binary ? "unsupported format: binary Office Open XML workbook (.xlsb)"
                                        : "unsupported format: Office Open XML document that is no workbook");
  }
  // A part name is the zip entry's name with a leading slash.
  std::string_view part = types.main;
  if (!part.empty() && part.front() == '/') part.remove_prefix(1);
  return std::string(part);
}

std::unique_ptr<Workbook> OfficeOpenXmlWorkbook(std::shared_ptr<const void>, ZipArchive, std::string) {
  throw SpreadsheetError("unsupported format: Office Open XML workbook");
}

}  // namespace zumt::spreadsheet
