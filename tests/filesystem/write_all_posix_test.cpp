// WriteAll: a buffer larger than a pipe holds arrives whole and in order; failing writes report their errno.
#include "platform/filesystem/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace zumt {
namespace {

// The pipe takes a few KB at a time, so the buffer goes out in many short
// writes while the reader drains it.
TEST(WriteAll, ContinuesAfterShortWrites) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
  std::string bytes(256 * 1024, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  std::string received;
  std::thread reader([&] {
    char buffer[1000];  // smaller than the pipe: the writer waits on it often
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
      if (n > 0)
        received.append(buffer, static_cast<std::size_t>(n));
      else if (errno != EINTR)
        break;
    }
  });
  const bool written = filesystem::WriteAll(ends[1], bytes);
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  EXPECT_TRUE(written);
  EXPECT_EQ(received, bytes);
  EXPECT_TRUE(filesystem::WriteAll(-1, ""));  // nothing to write: no write at all
}

TEST(WriteAll, FailingWritesReportTheirError) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  int readOnly[2];
  ASSERT_EQ(::pipe2(readOnly, O_CLOEXEC), 0);
  struct Case {
    const char* what;
    int fd;
    int error;
  };
  const Case cases[] = {
      {"a full device", full, ENOSPC},
      {"a descriptor open for reading", readOnly[0], EBADF},
      {"no descriptor", -1, EBADF},
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_FALSE(filesystem::WriteAll(c.fd, "report line\r\n")) << c.what;
    EXPECT_EQ(errno, c.error) << c.what;
  }
  ::close(full);
  ::close(readOnly[0]);
  ::close(readOnly[1]);
}

}  // namespace
}  // namespace zumt
