// Workbook: the format told by content; a password-protected zip package decrypted first, a legacy
// workbook's stream decrypted when it must be, its globals parsed on opening and a sheet read when a
// table on it is asked for.
#include "platform/spreadsheet/workbook.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/spreadsheet/biff_decrypt.h"
#include "platform/spreadsheet/biff_globals.h"
#include "platform/spreadsheet/biff_records.h"
#include "platform/spreadsheet/biff_sheet.h"
#include "platform/spreadsheet/compound_file.h"
#include "platform/spreadsheet/mapped_file.h"
#include "platform/spreadsheet/ooxml_decrypt.h"
#include "platform/spreadsheet/ooxml_workbook.h"
#include "platform/spreadsheet/opendocument_workbook.h"
#include "platform/spreadsheet/table_lookup.h"
#include "platform/spreadsheet/zip_archive.h"
#include "platform/text/case_fold.h"

namespace zumt::spreadsheet {

namespace {

class BiffWorkbook final : public Workbook {
 public:
  // `stream` lies in the bytes that `keep` holds alive: the mapped file, the
  // caller's buffer, or a copy of the stream decrypted where it had to be.
  BiffWorkbook(std::shared_ptr<const void> keep, biff::Bytes stream, int biff)
      : keep_(std::move(keep)), stream_(stream), globals_(biff::ParseGlobals(stream_, biff)) {
    // A table may hold many more cells than the workbook has records (empty
    // cells cost nothing in the file), but not without bound.
    limits_.maxCells = (std::size_t{1} << 20) + stream_.size() / 8;
    limits_.maxTextBytes = (std::size_t{32} << 20) + 8 * stream_.size();
  }

  std::vector<std::string> TableNames() const override { return NamesOf(globals_.tables); }

  using Workbook::ReadTable;
  Table ReadTable(std::string_view name, const ReadOptions& options) const override {
    return biff::ReadTableFromSheet(stream_, globals_, FindTable(globals_.tables, name), limits_, options);
  }

  WorkbookFormat Format() const override {
    return globals_.biff >= 8 ? WorkbookFormat::Biff8 : WorkbookFormat::Biff5;
  }

 private:
  std::shared_ptr<const void> keep_;
  biff::Bytes stream_;
  biff::Globals globals_;
  biff::TableLimits limits_{};
};

bool HasCompoundSignature(biff::Bytes b) {
  static constexpr std::uint8_t kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return b.size() >= 8 && std::equal(kSig, kSig + 8, b.begin());
}

// A BIFF stream written straight into a file, without a compound file
// around it, as BIFF2 to BIFF4 workbooks are stored.
bool LooksLikeBareBiff(biff::Bytes b) {
  if (b.size() < 8) return false;
  const std::uint16_t type = Le16(&b[0]);
  const std::uint16_t len = Le16(&b[2]);
  return (type == 0x0009 || type == 0x0209 || type == 0x0409 || type == 0x0809) && len >= 4 && len <= 32 &&
         len + 4u <= b.size();
}

bool IsBiff5Or8Bof(biff::Bytes b) {
  const std::uint16_t version = Le16(&b[4]);
  return Le16(&b[0]) == 0x0809 && (version == 0x0500 || version == 0x0600);
}

// Text of a file's own making quoted in a message: printable ASCII only.
std::string Printable(std::string_view s) {
  std::string out;
  for (char c : s.substr(0, 80)) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  return out;
}

// A zip archive: an OpenDocument package starts with its `mimetype` entry
// (stored, so that the type can be read at a fixed offset), an Office Open
// XML package names its main part in `[Content_Types].xml`.
std::unique_ptr<Workbook> FromZip(biff::Bytes bytes, std::shared_ptr<const void> keep) {
  ZipArchive zip(bytes);
  if (!zip.Names().empty() && zip.Names().front() == "mimetype") {
    const std::string type = zip.SizeOf("mimetype") <= 256 ? zip.Read("mimetype", 256) : std::string();
    if (type == "application/vnd.oasis.opendocument.spreadsheet" ||
        type == "application/vnd.oasis.opendocument.spreadsheet-template")
      return OpenDocumentWorkbook(std::move(keep), std::move(zip), bytes.size());
    throw SpreadsheetError("unsupported format: OpenDocument file of type '" + Printable(type) +
                           "', not a spreadsheet");
  }
  if (zip.Contains("[Content_Types].xml")) {
    std::string main = OfficeOpenXmlMainPart(zip);
    return OfficeOpenXmlWorkbook(std::move(keep), std::move(zip), std::move(main));
  }
  throw SpreadsheetError(
      "unsupported format: a zip archive that is no Office Open XML or OpenDocument workbook");
}

// Reads the workbook in `bytes`, which `keep` holds alive: a stream stored
// in consecutive sectors and not encrypted is read where it lies; any other
// is copied (and decrypted) first.
std::unique_ptr<Workbook> FromFile(biff::Bytes bytes, std::shared_ptr<const void> keep) {
  if (!HasCompoundSignature(bytes)) {
    if (ZipArchive::LooksLikeZip(bytes)) return FromZip(bytes, std::move(keep));
    if (LooksLikeBareBiff(bytes)) {
      throw SpreadsheetError(IsBiff5Or8Bof(bytes) ? "unsupported format: BIFF stream outside a compound file"
                                                  : "unsupported format: BIFF2-4");
    }
    throw SpreadsheetError("not a compound file");
  }
  const CompoundFile cfb = CompoundFile::Parse(bytes);
  if (HoldsEncryptedPackage(cfb)) {
    // A password-protected Office Open XML workbook: the compound file holds
    // its zip package encrypted. The decrypted copy lives as long as the
    // workbook; the file's bytes are no longer needed.
    auto package = std::make_shared<const std::vector<std::uint8_t>>(DecryptPackage(cfb));
    const biff::Bytes view(*package);
    if (!ZipArchive::LooksLikeZip(view))
      throw SpreadsheetError("encrypted package: the decrypted package is not a zip archive");
    return FromZip(view, std::move(package));
  }
  const char* name = cfb.HasStream("Workbook") ? "Workbook" : "Book";
  const auto inPlace = cfb.StreamInPlace(name);
  if (inPlace && !IsEncryptedWorkbookStream(*inPlace))
    return std::make_unique<BiffWorkbook>(std::move(keep), *inPlace, biff::WorkbookBiffVersion(*inPlace));
  std::optional<std::vector<std::uint8_t>> stream = cfb.ReadStream(name);
  if (!stream) throw SpreadsheetError("no workbook stream (neither Workbook nor Book) in the compound file");
  const int biff = biff::WorkbookBiffVersion(*stream);
  DecryptWorkbookStream(*stream, biff);
  auto copy = std::make_shared<const std::vector<std::uint8_t>>(std::move(*stream));
  const biff::Bytes view(*copy);
  return std::make_unique<BiffWorkbook>(std::move(copy), view, biff);
}

// Runs one read of a mapped file, then fails when the file changed meanwhile.
template <typename Read>
auto ReadChecked(const MappedFile& file, Read&& read) {
  try {
    auto result = read();
    file.ThrowIfChanged();
    return result;
  } catch (const SpreadsheetError&) {
    file.ThrowIfChanged();
    throw;
  }
}

// A workbook read from a mapped file: whatever each call read, the call
// fails when the file shrank while it was mapped (its lost pages then read
// as zeros), so that nothing read from a vanishing file passes for its
// content, be it a table, a text decoded later or the error the zeros caused.
class MappedWorkbook final : public Workbook {
 public:
  MappedWorkbook(std::unique_ptr<Workbook> inner, std::shared_ptr<const MappedFile> file)
      : inner_(std::move(inner)), file_(std::move(file)) {}

  std::vector<std::string> TableNames() const override {
    return ReadChecked(*file_, [&] { return inner_->TableNames(); });
  }

  using Workbook::ReadTable;
  Table ReadTable(std::string_view name, const ReadOptions& options) const override {
    Table table = ReadChecked(*file_, [&] { return inner_->ReadTable(name, options); });
    if (table.pending) table.pending = std::make_shared<const CheckedTexts>(std::move(table.pending), file_);
    return table;
  }

  WorkbookFormat Format() const override { return inner_->Format(); }

 private:
  // Texts decoded from the file after the table was read.
  class CheckedTexts final : public PendingTexts {
   public:
    CheckedTexts(std::shared_ptr<const PendingTexts> inner, std::shared_ptr<const MappedFile> file)
        : inner_(std::move(inner)), file_(std::move(file)) {}
    void Resolve(Cell& cell) const override {
      ReadChecked(*file_, [&] {
        inner_->Resolve(cell);
        return true;
      });
    }

   private:
    std::shared_ptr<const PendingTexts> inner_;
    std::shared_ptr<const MappedFile> file_;
  };

  std::unique_ptr<Workbook> inner_;
  std::shared_ptr<const MappedFile> file_;
};

}  // namespace

std::unique_ptr<Workbook> Workbook::Open(const std::string& path) {
  auto file = std::make_shared<const MappedFile>(path);
  const biff::Bytes bytes = file->bytes();
  std::unique_ptr<Workbook> inner = ReadChecked(*file, [&] { return FromFile(bytes, file); });
  return std::make_unique<MappedWorkbook>(std::move(inner), std::move(file));
}

std::unique_ptr<Workbook> Workbook::FromBytes(std::vector<std::uint8_t> bytes) {
  auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  const biff::Bytes view(*owned);
  return FromFile(view, std::move(owned));
}

}  // namespace zumt::spreadsheet
