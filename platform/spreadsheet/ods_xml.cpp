// The OpenDocument namespaces that the readers of content.xml look at.
#include "platform/spreadsheet/ods_xml.h"

namespace zumt::spreadsheet::ods {

Ns NamespaceOf(std::string_view uri) {
  if (uri == "urn:oasis:names:tc:opendocument:xmlns:table:1.0") return Ns::Table;
  if (uri == "urn:oasis:names:tc:opendocument:xmlns:text:1.0") return Ns::Text;
  if (uri == "urn:oasis:names:tc:opendocument:xmlns:office:1.0") return Ns::Office;
  if (uri == "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0") return Ns::Calcext;
  return Ns::Other;
}

}  // namespace zumt::spreadsheet::ods
