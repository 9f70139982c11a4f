// RunVerification: the run over the marked documents, one report entry each, then the report opened.
#include "verification/verification_run.h"

#include <exception>

namespace zumt {
namespace {

void Show(const RunServices& services, const std::string& text) {
  if (services.ShowMessage) services.ShowMessage(text);
}

// The form code of the document in core.CurrentFile: the accepted code, "0"
// for a code outside the edition's list, or "" when the document cannot be
// opened or read. Every error of the identification is dropped here.
std::string IdentifyDocument(VerificationCore& core) {
  try {
    if (!core.ConnectToForm(core.CurrentFile)) return {};
    core.RunQuery(queries::kFormCode);
    Query& q = core.qwData();
    // A missing row or a null value fails to convert and ends up below.
    const std::string code = q.FieldValue("Val").ToText();
    return core.Form_ID_Check(code) ? q.FieldText(0) : std::string("0");
  } catch (...) {
    return {};
  }
}

}  // namespace

RunSummary RunVerification(VerificationCore& core, const DocumentList& list, const RunServices& services) {
  RunSummary summary;
  const std::size_t count = list.Count();
  if (count == 0) {
    Show(services, kChooseDocumentMessage);
    return summary;
  }

  bool FirstEntry = true;
  std::size_t unchecked = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!list.Checked(i)) {
      // Only when every entry is unchecked does the count reach the size of
      // the list, at the last entry: then nothing has been written.
      if (++unchecked == count) {
        Show(services, kChooseDocumentMessage);
        return summary;
      }
      continue;
    }
    core.CurrentFile = list.Path(i);
    const std::string FormCode = IdentifyDocument(core);
    DocumentOutcome done;
    done.position = i;
    done.path = core.CurrentFile;
    done.formCode = FormCode;
    try {
      // The failed checks themselves only for an observer, who may show them.
      core.Verification(FirstEntry, FormCode, &done.entry, static_cast<bool>(services.DocumentDone));
    } catch (...) {
      // The error leaves the run here; an observer hears which entry it ended.
      if (services.DocumentDone) {
        try {
          throw;
        } catch (const std::exception& e) {
          done.error = e.what();
        } catch (...) {
          done.error = "Unknown error";
        }
        services.DocumentDone(done);
      }
      throw;
    }

    summary.wroteReport = true;
    ++summary.verified;
    if (!done.entry.recognised) {
      ++summary.unknown;
    } else if (done.entry.failedCount > 0) {
      ++summary.withFailedChecks;
    }
    if (services.DocumentDone) services.DocumentDone(done);
    FirstEntry = false;
    core.FormConnection().Close();
  }

  core.qwData().Close();
  core.FormConnection().Close();
  if (services.ShellOpen) services.ShellOpen(core.ReportFile(), shell::ShowState::Normal);
  return summary;
}

}  // namespace zumt
