// OpenDocumentWorkbook: an OpenDocument spreadsheet (.ods / .ots) whose named ranges are read as tables.
//
// All of a document's sheets are in one part, content.xml, and its named
// ranges come after the sheets (a sheet's own names at the end of the
// sheet), so opening streams the whole part once for the sheets and the
// names, walks every sheet's rows on the way and keeps each sheet's used
// cells in a compact recording (a few bytes a cell; the part is never held
// whole, nor built into a tree). Reading a table, or a whole sheet for
// recomputing formulas, tells the sheet's recording to the reader, which
// looks only at the rows it wants: the part is inflated and parsed once.
//
// A caller that recomputes no formulas says so (ForgoSheetCells), and the
// recordings of the sheets that no table lies on are freed at once.
//
// A recording is told once and freed as it is told, so that a table and
// the cells it came from are not held together; a second reader of the
// same sheet, or of a sheet whose recording outgrew its budget (a sheet of
// more cells than a form ever has), streams the part again, parses none of
// the sheets before its own (the opening pass has found them well-formed)
// and stops after the rows it wants.
//
// Texts are decoded while reading: they lie inline in the cells, so leaving
// them pending would save nothing, and a table read with deferred texts
// holds no pending cells. settings.xml is read only when the calculation
// state is asked.
#include "platform/spreadsheet/ods/open_document_workbook.h"

#include <algorithm>
#include <mutex>

#include "platform/spreadsheet/ods/area_reader.h"
#include "platform/spreadsheet/ods/calculation_state.h"
#include "platform/spreadsheet/ods/sheet_cells_reader.h"
#include "platform/spreadsheet/ods/sheet_recording.h"
#include "platform/spreadsheet/ods/sheet_stream.h"
#include "platform/spreadsheet/ods/table_index.h"
#include "platform/spreadsheet/kit/table_lookup.h"
#include "platform/spreadsheet/xml/xml_stream.h"
#include "platform/text/case_fold.h"

namespace zumt::spreadsheet::ods {

namespace {

constexpr char kContent[] = "content.xml";
constexpr char kManifest[] = "META-INF/manifest.xml";
constexpr std::string_view kManifestNs = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";

// META-INF/manifest.xml: whether content.xml is encrypted (a document saved
// with a password to open it), which would otherwise read as a broken part.
class ManifestEncryption final : public XmlHandler {
 public:
  void StartElement(const XmlName& name, const XmlAttributes& attrs) override {
    if (name.ns != kManifestNs) return;
    if (name.local == "file-entry") {
      const char* path = attrs.Get("full-path", kManifestNs);
      inContent_ = path && std::string_view(path) == kContent;
    } else if (name.local == "encryption-data" && inContent_) {
      encrypted = true;
    }
  }
  void EndElement(const XmlName& name) override {
    if (name.ns == kManifestNs && name.local == "file-entry") inContent_ = false;
  }
  void Text(std::string_view) override {}
  bool Done() const override { return encrypted; }

  bool encrypted = false;

 private:
  bool inContent_ = false;
};

bool ContentEncrypted(const ZipArchive& zip) {
  if (!zip.Contains(kManifest)) return false;
  ManifestEncryption manifest;
  try {
    XmlStream::ParseEntry(zip, kManifest, std::size_t{1} << 20, manifest);
  } catch (const SpreadsheetError&) {
    // A manifest beyond repair says nothing; content.xml decides.
  }
  return manifest.encrypted;
}

class OdsWorkbook final : public Workbook {
 public:
  OdsWorkbook(std::shared_ptr<const void> keep, ZipArchive zip, std::size_t fileSize)
      : keep_(std::move(keep)), zip_(std::move(zip)) {
    if (!zip_.Contains(kContent)) throw SpreadsheetError("OpenDocument spreadsheet without content.xml");
    if (ContentEncrypted(zip_))
      throw SpreadsheetError(ErrorKind::Password, "unsupported format: OpenDocument spreadsheet encrypted with a password");
    // content.xml compresses well, but a part inflating to many times the
    // file's size is a bomb, not a form.
    contentLimit_ = std::min<std::size_t>(std::size_t{512} << 20, (std::size_t{64} << 20) + 64 * fileSize);
    limits_ = TableLimitsFor(fileSize);
    // The recordings may take as much as the texts of one table may.
    ods::TableIndex index(limits_.maxTextBytes, limits_.maxTextBytes);
    XmlStream::ParseEntry(zip_, kContent, contentLimit_, index);
    tables_ = index.Tables();
    areas_ = index.Areas();
    sheets_ = index.Sheets();
    beforeSheets_ = index.BytesBeforeSheets();
    recordings_ = index.TakeRecordings();
  }

  std::vector<std::string> TableNames() const override { return NamesOf(tables_); }

  using Workbook::ReadTable;
  Table ReadTable(std::string_view name, const ReadOptions& options) const override {
    const NamedArea& t = FindTable(tables_, name);
    const CellArea area{t.area.firstRow, t.area.lastRow, t.area.firstCol, t.area.lastCol};
    // The parse passes over the sheets before the table's without reading
    // them: the first one it sees is the table's.
    ods::AreaReader reader(area, t.name, limits_);
    if (!WalkSheet(t.sheet, reader, reader.Owner())) {
      throw SpreadsheetError(reader.Owner() + ": its sheet is missing from content.xml");
    }
    ReadOptions now = options;
    now.deferText = false;
    return MakeTable(t.name, reader.Finish(), now, nullptr);
  }

  WorkbookFormat Format() const override { return WorkbookFormat::OpenDocument; }

  std::vector<std::string> SheetNames() const override { return sheets_; }

  SheetCells ReadSheetCells(std::size_t sheet) const override {
    if (sheet >= sheets_.size()) throw SpreadsheetError("no sheet number " + std::to_string(sheet));
    ods::SheetCellsReader reader(sheets_[sheet], limits_);
    if (!WalkSheet(sheet, reader, reader.Owner())) {
      throw SpreadsheetError(reader.Owner() + ": missing from content.xml");
    }
    return reader.Finish();
  }

  std::optional<NamedArea> FindArea(std::string_view name, std::size_t fromSheet) const override {
    if (fromSheet >= sheets_.size()) {
      for (const NamedArea& t : tables_)
        if (text::EqualsNoCase(t.name, name)) return t;
      return std::nullopt;
    }
    // The sheet's own name first, then the workbook's.
    for (const long scope : {static_cast<long>(fromSheet), -1L}) {
      for (const ods::ScopedArea& a : areas_)
        if (a.scope == scope && text::EqualsNoCase(a.area.name, name)) return a.area;
    }
    return std::nullopt;
  }

  CalculationState Calculation() const override { return ods::ReadCalculationState(zip_); }

  // Only a table reads a sheet now: the cells kept of a sheet that no table
  // lies on would be held for nothing.
  void ForgoSheetCells() override {
    std::vector<bool> tabled(sheets_.size(), false);
    for (const NamedArea& t : tables_) tabled[t.sheet] = true;
    const std::lock_guard<std::mutex> lock(recordingsMutex_);
    for (std::size_t i = 0; i < recordings_.size() && i < tabled.size(); ++i) {
      if (!tabled[i]) recordings_[i].reset();
    }
  }

 private:
  // Walks sheet `sheet` with `visitor`: its recording, the first time, else
  // its XML in content.xml, parsing none of the sheets before it (the
  // opening pass found them well-formed); false when the parse did not meet it.
  bool WalkSheet(std::size_t sheet, ods::TableWalk::Visitor& visitor, const std::string& owner) const {
    std::unique_ptr<ods::SheetRecording> recording;
    {
      const std::lock_guard<std::mutex> lock(recordingsMutex_);
      if (sheet < recordings_.size()) recording = std::move(recordings_[sheet]);
    }
    if (recording) {
      std::move(*recording).Replay(visitor, owner);
      return true;
    }
    ods::TableWalk walk(visitor, owner);
    ods::SheetStream stream(0, walk);
    XmlStream::ParseEntry(zip_, kContent, contentLimit_, stream, beforeSheets_.at(sheet));
    return stream.Found();
  }

  std::shared_ptr<const void> keep_;
  ZipArchive zip_;
  std::size_t contentLimit_ = 0;
  TableLimits limits_{};
  std::vector<NamedArea> tables_;
  std::vector<ods::ScopedArea> areas_;  // every name that is one area, with its scope
  std::vector<std::string> sheets_;
  std::vector<XmlByteRange> beforeSheets_;  // of each sheet, from the index
  // Each sheet's cells from the opening pass, until a reader takes them.
  mutable std::mutex recordingsMutex_;
  mutable std::vector<std::unique_ptr<ods::SheetRecording>> recordings_;
};

}  // namespace

std::unique_ptr<Workbook> OpenDocumentWorkbook(std::shared_ptr<const void> keep, ZipArchive zip,
                                               std::size_t fileSize) {
  return std::make_unique<OdsWorkbook>(std::move(keep), std::move(zip), fileSize);
}

}  // namespace zumt::spreadsheet::ods
