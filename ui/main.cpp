// Start-up of zumt-a and zumt-b: the command line, the application, its
// title, the main window of the edition this program was built as, and the
// event loop.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

#include "editions/edition_profile.h"
#include "ui/start_arguments.h"
#include "ui/un_Main.h"
#include "platform/filesystem/report_place.h"

int main(int argc, char* argv[]) {
  const zumt::EditionProfile& edition = zumt::BuiltEdition();
  const QString program =
      QString::fromUtf8(edition.ProgramName.data(), static_cast<qsizetype>(edition.ProgramName.size()));
  // --help and --version print their text and end the program before any
  // window system is reached (they work without a display).
  QStringList given;
  for (int i = 1; i < argc; ++i) given << QFile::decodeName(argv[i]);
  switch (zumt::StartActionOf(given)) {
    case zumt::StartAction::Help: {
      const QString caption = QString::fromUtf8(edition.WindowCaption.data(),
                                                static_cast<qsizetype>(edition.WindowCaption.size()));
      std::fputs(zumt::StartUsage(program, caption).toUtf8().constData(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 2;
    }
    case zumt::StartAction::Version:
      std::fputs(zumt::StartVersion(program).toUtf8().constData(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 2;
    case zumt::StartAction::Open:
      break;
  }

  QApplication app(argc, argv);
  // The program speaks Russian only: Qt's own texts (the file dialog's
  // buttons and labels) in Russian too, whatever the desktop's language.
  QTranslator qtTexts;
  if (qtTexts.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);
  // The application title is the caption of the plain message boxes and the
  // error boxes (kApplicationTitle). It is deliberately not made the display
  // name: on some desktops Qt appends the display name to every window
  // title, and the main window's title must be the edition's caption alone.
  QApplication::setApplicationName(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
  QGuiApplication::setDesktopFileName(QApplication::applicationName());

  zumt::TfrmMain frmMain(edition, zumt::filesystem::ReportPath(edition.ProgramName));
  // The arguments left after Qt took its own (-display and the like).
  const QStringList documents =
      zumt::StartDocuments(QApplication::arguments().mid(1), [&program](const QString& line) {
        std::fprintf(stderr, "%s: %s\n", program.toUtf8().constData(), line.toUtf8().constData());
      });
  frmMain.OpenDocuments(documents);
  QApplication::setWindowIcon(frmMain.windowIcon());
  frmMain.show();
  app.exec();
  return 0;
}
