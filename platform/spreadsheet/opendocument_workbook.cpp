// OpenDocumentWorkbook: not read yet; the format is recognised and refused with a clear message.
#include "platform/spreadsheet/opendocument_workbook.h"

namespace zumt::spreadsheet {

std::unique_ptr<Workbook> OpenDocumentWorkbook(std::shared_ptr<const void>, ZipArchive) {
  throw SpreadsheetError("unsupported format: OpenDocument spreadsheet");
}

}  // namespace zumt::spreadsheet
