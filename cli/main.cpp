// zumt-verify: the verification run without a window. Every WORKBOOK is a
// checked entry of the document list, in the order given; the report goes
// to --report FILE (by default where the edition's desktop program puts it)
// and nothing is handed to the shell. A FOLDER stands for the workbooks of its tree; --json adds the outcome
// as JSON, and on a terminal a progress line (and with --verbose verdicts) shows how the run goes. Workbooks
// are read on every available processor (--jobs), their entries written in order.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/json_report.h"
#include "cli/progress.h"
#include "cli/zumt_verify.h"
#include "editions/edition_profile.h"
#include "platform/filesystem/folder_walk.h"
#include "platform/filesystem/path_parts.h"
#include "platform/filesystem/report_place.h"
#include "platform/filesystem/whole_file.h"
#include "platform/filesystem/write_all.h"
#include "platform/system/processors.h"
#include "verification/error_box_text.h"
#include "verification/verification_core.h"
#include "verification/verification_run.h"

namespace {

constexpr const char* kUsageHead =
    "Использование: zumt-verify [--edition A|B] [--report ФАЙЛ] [--json ФАЙЛ] [--jobs N] [--verbose]\n"
    "                   [--stored-outcomes] КНИГА|ПАПКА...\n"
    "Проверяет каждую книгу (.xls .xlt .xlsx .xlsm .xltx .xltm .ods .ots) по её\n"
    "контрольным соотношениям и записывает "
    "отчёт в ФАЙЛ (кодировка Windows-1251).\n"
    "Формулы таблиц Data_Adr и T_Check пересчитываются: отчёт не зависит от того,\n"
    "пересчитала ли их программа, сохранившая книгу. Проверка, результат которой\n"
    "вычислить нельзя, попадает в отчёт с пометкой \"результат не вычислен\".\n"
    "  --edition A|B   редакция программы (по умолчанию A)\n"
    "  --report ФАЙЛ   путь отчёта; по умолчанию Errors.txt рядом с программой, если\n";
constexpr const char* kUsageTail =
    "  --help          эта справка\n"
    "  --json ФАЙЛ     кроме отчёта, итог проверки в JSON (UTF-8) в ФАЙЛ; \"-\" - на\n"
    "                  стандартный вывод (тогда итоговая строка идёт в поток ошибок)\n"
    "  --jobs N        читать до N книг одновременно (по умолчанию - по числу\n"
    "                  доступных процессоров, не больше 8); отчёт всё равно пишется\n"
    "                  по порядку книг, как при N = 1\n"
    "  --verbose, -v   на терминале: строка с итогом по каждому документу\n"
    "  --stored-outcomes\n"
    "                  не пересчитывать формулы, а брать результаты проверок,\n"
    "                  сохранённые в книге (быстрее). Риск: книга, сохранённая без\n"
    "                  пересчёта или с устаревшими результатами, получит \"Ошибки в\n"
    "                  документе не найдены.\", даже если проверки не проходят, а\n"
    "                  проверка, результат которой не число (ошибка, текст, ИСТИНА),\n"
    "                  не считается непройденной\n"
    "ПАПКА просматривается со всеми вложенными папками: проверяется каждый файл\n"
    ".xls .xlt .xlsx .xlsm .xltx .xltm .ods .ots (регистр букв не важен), по порядку\n"
    "путей; символические ссылки на папки не просматриваются. КНИГА, названная явно,\n"
    "проверяется при любом расширении. Когда поток ошибок - терминал, в нём видно,\n"
    "сколько документов проверено.\n"
    "Код завершения: 0 - ошибок нет, 1 - есть ошибки в документах, проверки с\n"
    "невычисленным результатом, неизвестные документы или папки, которые не\n"
    "удалось прочитать, 2 - ошибка запуска или проверки.\n";

// The rest of the default report's place, as each platform's rule has it.
constexpr const char* kPosixReportPlace =
    "                  её папка принадлежит пользователю и открыта ему для записи,\n"
    "                  иначе $XDG_STATE_HOME/zumt-a/Errors.txt (zumt-b для редакции B;\n"
    "                  без XDG_STATE_HOME - ~/.local/state/...)\n";
constexpr const char* kWindowsReportPlace =
    "                  в её папке можно создать файл, иначе\n"
    "                  %LOCALAPPDATA%\\ZUMT-A\\Errors.txt (ZUMT-B для редакции B)\n";

void PrintUsage(std::FILE* to) {
  const bool windows = zumt::filesystem::NativePathStyle() == zumt::filesystem::PathStyle::Windows;
  std::fputs(kUsageHead, to);
  std::fputs(windows ? kWindowsReportPlace : kPosixReportPlace, to);
  std::fputs(kUsageTail, to);
}

// The help, closed by the default report paths of this program as it runs.
void PrintHelp() {
  PrintUsage(stdout);
  const zumt::filesystem::ReportPlaceInputs inputs = zumt::filesystem::CurrentReportPlaceInputs();
  const std::string a = zumt::filesystem::ReportPathFor(inputs, zumt::EditionA().ProgramName);
  const std::string b = zumt::filesystem::ReportPathFor(inputs, zumt::EditionB().ProgramName);
  if (a == b)
    std::printf("Отчёт по умолчанию: %s\n", a.c_str());
  else
    std::printf("Отчёт по умолчанию: %s (редакция A), %s (редакция B)\n", a.c_str(), b.c_str());
}

// How many workbooks are read at once by default: one per processor that
// this process may run on, up to 8 (beyond that the report's writing, one
// entry at a time, sets the pace).
unsigned DefaultReaders() { return std::clamp(zumt::system::AvailableProcessors(), 1u, 8u); }

int UsageError(const std::string& message) {
  std::fprintf(stderr, "zumt-verify: %s\n", message.c_str());
  PrintUsage(stderr);
  return 2;
}

// The workbooks that the command line's arguments name: a folder stands for
// the workbooks of its tree, anything else is taken as it is. False when a
// folder of a tree could not be read (each is reported on standard error).
bool ExpandArguments(const std::vector<std::string>& arguments, std::vector<std::string>& workbooks) {
  bool allRead = true;
  for (const std::string& arg : arguments) {
    const zumt::filesystem::PathStyle style = zumt::filesystem::NativePathStyle();
    if (zumt::filesystem::IsDirectory(arg)) {
      zumt::filesystem::CollectWorkbooks(arg, workbooks, [&allRead](const std::string& folder, int error) {
        std::fprintf(stderr, "zumt-verify: не удалось прочитать папку %s: %s\n", folder.c_str(),
                     zumt::filesystem::FolderErrorText(error).c_str());
        allRead = false;
      });
    } else if (!zumt::filesystem::HasDirectoryPart(arg, style)) {
      // A bare file name has no directory part, from which the form's
      // connection takes the folder: name the current one ("./", ".\").
      workbooks.push_back(std::string(".") + zumt::filesystem::PreferredSeparator(style) + arg);
    } else {
      workbooks.push_back(arg);
    }
  }
  return allRead;
}

// What the command line asks for.
struct Options {
  const zumt::EditionProfile* edition = &zumt::EditionA();
  std::string editionName = "A";
  std::string report;  // empty: the edition's default
  std::string json;    // empty: no JSON
  bool verbose = false;
  zumt::Outcomes outcomes = zumt::Outcomes::Recomputed;
  unsigned readers = 0;  // 0: DefaultReaders()
  std::vector<std::string> arguments;
};

// Reads the options and the arguments into `options`. Returns the exit
// status when the program ends here (the help, a usage error).
std::optional<int> ParseCommandLine(int argc, char** argv, Options& options) {
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Whether arg is the option `name`, given as "NAME VALUE" or "NAME=VALUE";
    // its value goes to `value`, which stays empty when VALUE is missing.
    std::optional<std::string_view> value;
    const auto option = [&](std::string_view name) {
      if (arg == name) {
        if (++i < argc) value = argv[i];
        return true;
      }
      if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
        return true;
      }
      return false;
    };
    const bool isOption = !optionsEnd;
    if (isOption && arg == "--") {
      optionsEnd = true;
    } else if (isOption && (arg == "--help" || arg == "-h")) {
      PrintHelp();
      return 0;
    } else if (isOption && option("--edition")) {
      if (!value) return UsageError("после --edition нужна редакция A или B");
      if (*value == "A" || *value == "a") {
        options.edition = &zumt::EditionA();
        options.editionName = "A";
      } else if (*value == "B" || *value == "b") {
        options.edition = &zumt::EditionB();
        options.editionName = "B";
      } else {
        return UsageError("неизвестная редакция \"" + std::string(*value) + "\" (нужна A или B)");
      }
    } else if (isOption && option("--report")) {
      if (!value) return UsageError("после --report нужен путь отчёта");
      options.report = *value;
      if (options.report.empty()) return UsageError("пустой путь отчёта");
    } else if (isOption && option("--json")) {
      if (!value) return UsageError("после --json нужен путь файла JSON или \"-\"");
      options.json = *value;
      if (options.json.empty()) return UsageError("пустой путь файла JSON");
    } else if (isOption && option("--jobs")) {
      unsigned n = 0;
      const char* end = value ? value->data() + value->size() : nullptr;
      if (!value || std::from_chars(value->data(), end, n).ptr != end || n < 1 || n > 64)
        return UsageError("после --jobs нужно число от 1 до 64");
      options.readers = n;
    } else if (isOption && (arg == "--verbose" || arg == "-v")) {
      options.verbose = true;
    } else if (isOption && arg == "--stored-outcomes") {
      options.outcomes = zumt::Outcomes::Stored;
    } else if (isOption && arg.size() > 1 && arg[0] == '-') {
      return UsageError("неизвестный параметр \"" + std::string(arg) + "\"");
    } else {
      options.arguments.emplace_back(arg);
    }
  }
  return std::nullopt;
}

// Opens the JSON's file before the run, so that a path that cannot be
// written stops a long run before it starts: `fd` is -1 for no JSON,
// standard output for "-". False (the reason on standard error) when the
// file cannot be opened.
bool OpenJson(const std::string& path, int& fd) {
  fd = -1;
  if (path == "-") {
    fd = zumt::filesystem::kStandardOutput;
  } else if (!path.empty()) {
    fd = zumt::filesystem::CreateOutputFile(path);
    if (fd < 0) {
      std::fprintf(stderr, "zumt-verify: не удалось открыть файл JSON %s: %s\n", path.c_str(),
                   std::strerror(errno));
      return false;
    }
  }
  return true;
}

// Writes the JSON (when asked for) and closes its file; false when it could
// not be written.
bool FinishJson(int& fd, const std::string& path, zumt::cli::JsonReport& outcome,
                std::chrono::steady_clock::time_point start) {
  if (fd < 0) return true;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const bool written = zumt::filesystem::WriteAll(fd, outcome.Render(seconds));
  const int error = errno;
  const bool closed = fd == zumt::filesystem::kStandardOutput || zumt::filesystem::CloseOutputFile(fd);
  fd = -1;
  if (written && closed) return true;
  std::fprintf(stderr, "zumt-verify: не удалось записать файл JSON %s: %s\n", path.c_str(),
               std::strerror(written ? errno : error));
  return false;
}

// The verification run over `workbooks` with the report at `report`: the
// summary line, the JSON, and the exit status.
int Verify(const Options& options, std::vector<std::string> workbooks, const std::string& report,
           const zumt::filesystem::ReportPlaceInputs* place, bool foldersRead, int& jsonFd,
           zumt::cli::JsonReport& outcome, std::chrono::steady_clock::time_point start) {
  // With the JSON on standard output, the summary line goes to standard error.
  std::FILE* summaryStream = jsonFd == zumt::filesystem::kStandardOutput ? stderr : stdout;
  zumt::cli::Progress progress(zumt::filesystem::kStandardError, workbooks.size(), options.verbose);
  try {
    // The default report's folder is made only when a run is to write it.
    if (place) zumt::filesystem::MakeReportFolders(*place, report);
    const zumt::EditionProfile* edition = options.edition;
    const zumt::Outcomes outcomes = options.outcomes;
    zumt::VerificationCore core(*edition, report, outcomes);
    const zumt::CheckedPaths list(std::move(workbooks));
    bool stopped = false;
    std::size_t checked = 0;
    zumt::RunServices services;
    services.readers = options.readers ? options.readers : DefaultReaders();
    services.NewReader = [edition, &report, outcomes] {
      return std::make_unique<zumt::VerificationCore>(*edition, report, outcomes);
    };
    services.ShowMessage = [&stopped](const std::string& text) {
      std::fprintf(stderr, "%s\n", text.c_str());
      stopped = true;
    };
    if (jsonFd >= 0 || progress.Active()) {
      services.DocumentDone = [&](const zumt::DocumentOutcome& done) {
        progress.Done(done, ++checked);
        if (jsonFd < 0) return;
        const std::string shown = done.error ? zumt::ErrorBoxText(*done.error) : std::string();
        outcome.Add(done, done.error ? &shown : nullptr);
      };
    }
    const zumt::RunSummary summary = zumt::RunVerification(core, list, services);
    progress.Finish();
    const bool jsonWritten = FinishJson(jsonFd, options.json, outcome, start);
    if (stopped || !summary.wroteReport) return 2;
    // Documents with checks that could not be computed are named only when there are some.
    const std::string uncomputed =
        summary.withUncomputedChecks > 0
            ? ", с невычисленными проверками: " + std::to_string(summary.withUncomputedChecks)
            : std::string();
    std::fprintf(summaryStream, "Проверено документов: %d, с ошибками: %d%s, неизвестных: %d. Отчёт: %s\n",
                 summary.verified, summary.withFailedChecks, uncomputed.c_str(), summary.unknown,
                 report.c_str());
    if (std::fflush(summaryStream) != 0) {
      std::fprintf(stderr, "%s\n", zumt::ErrorBoxText("I/O error " + std::to_string(errno)).c_str());
      return 2;
    }
    if (!jsonWritten) return 2;
    const bool clean = summary.withFailedChecks == 0 && summary.withUncomputedChecks == 0 &&
                       summary.unknown == 0 && foldersRead;
    return clean ? 0 : 1;
  } catch (const std::exception& e) {
    progress.Finish();
    std::fprintf(stderr, "%s\n", zumt::ErrorBoxText(e.what()).c_str());
  } catch (...) {
    progress.Finish();
    std::fprintf(stderr, "%s\n", zumt::ErrorBoxText(zumt::kUnknownError).c_str());
  }
  FinishJson(jsonFd, options.json, outcome, start);
  return 2;
}

}  // namespace

int zumt::cli::RunZumtVerify(int argc, char** argv) {
  Options options;
  if (const std::optional<int> status = ParseCommandLine(argc, argv, options)) return *status;
  int jsonFd = -1;
  if (!OpenJson(options.json, jsonFd)) return 2;

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> workbooks;
  const bool foldersRead = ExpandArguments(options.arguments, workbooks);
  std::string report = options.report;
  zumt::filesystem::ReportPlaceInputs place;
  const bool defaultReport = report.empty();
  if (defaultReport) {
    place = zumt::filesystem::CurrentReportPlaceInputs();
    report = zumt::filesystem::ReportPathFor(place, options.edition->ProgramName);
  }
  zumt::cli::JsonReport outcome(options.editionName, report);
  if (workbooks.empty()) {
    std::fprintf(stderr, "%s\n", zumt::kChooseDocumentMessage);
    FinishJson(jsonFd, options.json, outcome, start);
    return 2;
  }
  return Verify(options, std::move(workbooks), report, defaultReport ? &place : nullptr, foldersRead, jsonFd,
                outcome, start);
}
