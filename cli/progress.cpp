// Progress line and verdicts on a terminal: one write per update, cut to the terminal's width.
#include "cli/progress.h"

#include "platform/filesystem/write_all.h"
#include "platform/system/terminal.h"

namespace zumt::cli {
namespace {

constexpr const char* kClearLine = "\r\x1b[K";  // to the line's start, then erase it
constexpr auto kInterval = std::chrono::milliseconds(100);

// Characters of a UTF-8 text: every byte that does not continue a sequence.
std::size_t Characters(const std::string& text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The last `keep` characters of a UTF-8 text.
std::string LastCharacters(const std::string& text, std::size_t keep) {
  std::size_t seen = 0, start = text.size();
  while (start > 0 && seen < keep) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) ++seen;
  }
  return text.substr(start);
}

}  // namespace

Progress::Progress(int fd, std::size_t total, bool verbose)
    : fd_(fd), total_(total), verbose_(verbose), active_(system::IsTerminal(fd)) {}

Progress::~Progress() { Finish(); }

std::string Progress::Verdict(const DocumentOutcome& done) {
  if (!done.entry.recognised)
    return done.path + ": неизвестный документ" + (done.reason ? " — " + done.reason->text : std::string());
  const EntryOutcome& entry = done.entry;
  if (entry.failedCount == 0 && entry.uncomputedCount == 0) return done.path + ": ошибок нет";
  std::string verdict = done.path + ": ";
  if (entry.failedCount > 0) verdict += "ошибок: " + std::to_string(entry.failedCount);
  if (entry.failedCount > 0 && entry.uncomputedCount > 0) verdict += ", ";
  if (entry.uncomputedCount > 0) verdict += "не вычислено проверок: " + std::to_string(entry.uncomputedCount);
  return verdict;
}

void Progress::Done(const DocumentOutcome& done, std::size_t count) {
  if (!active_ || done.error) return;  // the error's own message follows
  const auto now = std::chrono::steady_clock::now();
  std::string out;
  if (verbose_) {
    out += kClearLine;
    out += Verdict(done);
    out += '\n';
  } else if (shown_ && count < total_ && now - last_ < kInterval) {
    return;
  }
  last_ = now;
  std::string status = "Проверено " + std::to_string(count) + " из " + std::to_string(total_) + ": ";
  // One column stays free: a line that fills the last column wraps on some terminals.
  const std::size_t room = system::TerminalColumns(fd_) - 1;
  const std::size_t used = Characters(status);
  if (used + Characters(done.path) <= room) {
    status += done.path;
  } else if (used + 1 < room) {
    status += "…" + LastCharacters(done.path, room - used - 1);
  }
  out += kClearLine;
  out += status;
  Write(out);
  shown_ = true;
}

void Progress::Finish() {
  if (!shown_) return;
  shown_ = false;
  Write(kClearLine);
}

void Progress::Write(const std::string& bytes) const {
  (void)filesystem::WriteAll(fd_, bytes);  // a status line is not worth failing the run over
}

}  // namespace zumt::cli
