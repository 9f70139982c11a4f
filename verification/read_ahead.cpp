// ReadAhead: further threads read the next documents, the writer takes each in list order.
#include "verification/read_ahead.h"

#include <system_error>
#include <utility>

namespace zumt {

namespace {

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

ReadDocument ReadForEntry(VerificationCore& core, bool withChecks, bool close) {
  ReadDocument read;
  read.formCode = IdentifyDocument(core);
  read.content = core.ReadEntry(read.formCode, withChecks);
  if (!close) return read;
  try {
    core.FormConnection().Close();
  } catch (...) {
    if (!read.content.error) read.content.error = std::current_exception();
  }
  return read;
}

ReadAhead::ReadAhead(std::vector<std::string> paths, bool withChecks, unsigned readers,
                     const std::function<std::unique_ptr<VerificationCore>()>& newReader)
    : paths_(std::move(paths)), withChecks_(withChecks), done_(paths_.size()) {
  if (readers <= 1 || paths_.size() <= 1 || !newReader) return;
  window_ = 2 * std::size_t{readers};
  const std::size_t threads = std::min<std::size_t>(readers - 1, paths_.size() - 1);
  for (std::size_t i = 0; i < threads; ++i) {
    std::unique_ptr<VerificationCore> core;
    try {
      core = newReader();
      threads_.emplace_back([this, c = std::shared_ptr<VerificationCore>(std::move(core))] { Work(*c); });
    } catch (const std::system_error&) {
      break;  // no further thread: the writer reads what is left
    }
  }
}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void ReadAhead::Work(VerificationCore& core) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || next_ >= paths_.size() || next_ < taken_ + window_; });
    if (stop_ || next_ >= paths_.size()) return;
    const std::size_t position = next_++;
    lock.unlock();
    core.CurrentFile = paths_[position];
    ReadDocument read = ReadForEntry(core, withChecks_, true);
    lock.lock();
    done_[position] = std::move(read);
    changed_.notify_all();
  }
}

ReadDocument ReadAhead::Take(std::size_t position, VerificationCore& core) {
  std::unique_lock<std::mutex> lock(mutex_);
  taken_ = position + 1;
  changed_.notify_all();  // a thread may read further now
  while (!done_[position]) {
    if (next_ < paths_.size() && next_ < taken_ + window_) {
      // Rather than wait, read the next document no one has started (the
      // one wanted, when the threads have not reached it).
      const std::size_t other = next_++;
      lock.unlock();
      core.CurrentFile = paths_[other];
      ReadDocument read = ReadForEntry(core, withChecks_, other != position);
      if (other == position) return read;
      lock.lock();
      done_[other] = std::move(read);
      changed_.notify_all();
    } else {
      changed_.wait(lock);
    }
  }
  ReadDocument read = std::move(*done_[position]);
  done_[position].reset();
  return read;
}

}  // namespace zumt
