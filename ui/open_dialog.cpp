// TOpenDialog: the file dialog that picks workbooks, with the program's filters.
#include "ui/open_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileInfo>

namespace zumt {
namespace {

// Qt's own dialog (the same everywhere) with multiple selection that, like
// the dialog the program was designed around, accepts a typed name of a file
// that does not exist instead of refusing it.
class PermissiveFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  // Every way of closing ends here: Enter in the file name box, the Open
  // and Cancel buttons, a double click, Escape.
  void done(int result) override {
    ClosePopups();
    QFileDialog::done(result);
  }

 protected:
  void accept() override {
    const QStringList files = selectedFiles();
    bool anyMissing = false;
    for (const QString& file : files) {
      const QFileInfo info(file);
      if (info.isDir()) return QFileDialog::accept();  // a typed folder is entered
      if (!info.exists()) anyMissing = true;
    }
    if (anyMissing && !files.isEmpty())
      QDialog::accept();  // no existence check
    else
      QFileDialog::accept();
  }

 private:
  // A popup belongs to the dialog when it lies inside it (the filter box's
  // list) or hands its focus to a widget inside it. The file name box's
  // completion list is such a popup: a top-level window of its own, closed
  // by Qt only when the box loses focus. Enter typed while that list is
  // open reaches the box through the list and confirms the dialog, which
  // then hides with the list still open and grabbing every key and click of
  // the application (until Escape). So the dialog closes its own popups
  // before it closes.
  bool Owns(const QWidget* popup) const {
    return isAncestorOf(popup) || (popup->focusProxy() && isAncestorOf(popup->focusProxy()));
  }

  void ClosePopups() {
    while (QWidget* popup = QApplication::activePopupWidget()) {
      if (!Owns(popup)) break;
      popup->close();
      if (QApplication::activePopupWidget() == popup) popup->hide();  // one that refused to close
      if (QApplication::activePopupWidget() == popup) break;
    }
    // Popups of its own that are open but not on top (none stays shown
    // under a hidden dialog).
    for (QCompleter* completer : findChildren<QCompleter*>())
      if (completer->popup() && completer->popup()->isVisible()) completer->popup()->hide();
  }
};

}  // namespace

const QStringList& TOpenDialog::Filters() {
  // The two legacy choices first; the newer workbook formats after them.
  static const QStringList filters = {
      QStringLiteral("Файл MS Excel (*.xls)"), QStringLiteral("Шаблон MS Excel (*.xlt)"),
      QStringLiteral("Книга Excel и OpenDocument (*.xlsx *.xlsm *.xltx *.xltm *.ods *.ots)")};
  return filters;
}

TOpenDialog::TOpenDialog(QWidget* owner) : dialog_(new PermissiveFileDialog(owner)) {
  dialog_->setObjectName(QStringLiteral("OpenDialog1"));
  dialog_->setOption(QFileDialog::DontUseNativeDialog);
  dialog_->setFileMode(QFileDialog::ExistingFiles);
  dialog_->setAcceptMode(QFileDialog::AcceptOpen);
  dialog_->setNameFilters(Filters());
  dialog_->setSizeGripEnabled(true);
  dialog_->setWindowModality(Qt::ApplicationModal);
}

bool TOpenDialog::Execute(const std::function<std::optional<FileChoice>(QFileDialog&)>& run) {
  // Every opening starts from the last confirmed file and filter, with
  // nothing else selected.
  dialog_->selectNameFilter(Filters().at(filterIndex_));
  dialog_->selectFile(fileName_);
  const std::optional<FileChoice> choice = run(*dialog_);
  if (!choice || choice->files.isEmpty()) return false;
  files_ = choice->files;
  fileName_ = files_.first();
  const qsizetype index = Filters().indexOf(choice->nameFilter);
  if (index >= 0) filterIndex_ = static_cast<int>(index);
  return true;
}

}  // namespace zumt
