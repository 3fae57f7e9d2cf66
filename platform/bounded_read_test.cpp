// Reading configuration files whole under a size bound: real files, a
// folder, a device that never ends and a pipe.
#include "platform/bounded_read.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "tests/temp_dir.h"

namespace platform {
namespace {

// The two files sit on either side of the bound: small.ini fits, and big.ini is a single byte too
// long, the least excess that has to be refused.
TEST(BoundedRead, FilesWithinAndBeyondTheBound) {
  tests::TempDir dir;
  const std::string small = dir.File("small.ini"), big = dir.File("big.ini");
  std::ofstream(small) << "[main]\nPORT=23\n";
  std::ofstream(big) << std::string(kMaxConfigFileBytes + 1, 'x');
  struct Case {
    std::string path;
    ReadStatus status;
    std::string content;
  } cases[] = {
      {small, ReadStatus::Ok, "[main]\nPORT=23\n"}, {big, ReadStatus::TooLarge, ""},
      {dir.path(), ReadStatus::Directory, ""},      {dir.File("none.ini"), ReadStatus::Missing, ""},
      {"/dev/zero", ReadStatus::TooLarge, ""},      {"/dev/null", ReadStatus::Ok, ""},
  };
  for (const Case& c : cases) {
    // Starts non-empty so that the comparison below also shows that a refused, missing or empty
    // file leaves the string empty and not with its earlier text.
    std::string content = "old";
    EXPECT_EQ(ReadFileBounded(c.path, content), c.status) << c.path;
    EXPECT_EQ(content, c.content) << c.path;
  }
}

TEST(BoundedRead, APipeIsReadToItsEndOrRefusedBeyondTheBound) {
  for (const std::size_t size : {std::size_t{100}, kMaxConfigFileBytes + 1}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Writing needs its own thread, since a pipe holds a limited amount and a larger write blocks
    // until somebody reads. Closing the write end afterwards is what gives the reader its end of
    // file.
    std::thread writer([&] {
      const std::string data(size, 'y');
      std::size_t done = 0;
      while (done < data.size()) {
        const ssize_t n = ::write(fds[1], data.data() + done, data.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(fds[1]);
    });
    std::string content;
    const ReadStatus status = ReadFdBounded(fds[0], content);
    ::close(fds[0]);
    // The join comes after the read end is closed: a writer still blocked on a full pipe would
    // otherwise never be released.
    writer.join();
    EXPECT_EQ(status, size <= kMaxConfigFileBytes ? ReadStatus::Ok : ReadStatus::TooLarge);
    EXPECT_EQ(content.size(), size <= kMaxConfigFileBytes ? size : 0u);
  }
}

}  // namespace
}  // namespace platform
