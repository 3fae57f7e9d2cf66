// The settings store when things go wrong around it: writers killed at any
// moment, a file the user may not write, a file system that is full. Every
// value committed before stays, and every failure names the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "platform/test_support.h"

namespace platform {
namespace {

class SettingsStoreFaultTest : public testing::PrivateFolderTest {
 protected:
  void SetUp() override {
    PrivateFolderTest::SetUp();
    path_ = dir_ + "/vestrel/registry.sqlite";
  }

  // The message of the store error that `body` raises in a child process,
  // or what went wrong instead.
  template <typename F>
  std::string ErrorInChild(F body) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
      close(pipeFds[0]);
      std::string message = "no error";
      try {
        body();
      } catch (const SettingsStoreError& e) {
        message = e.what();
      }
      if (write(pipeFds[1], message.data(), message.size()) < 0) _exit(2);
      _exit(0);
    }
    close(pipeFds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "child ended by signal " + std::to_string(WTERMSIG(status));
    return message;
  }

  std::string path_;
};

std::string Value(int writer, int i) { return std::to_string(writer) + ":" + std::to_string(i); }

TEST_F(SettingsStoreFaultTest, WritersKilledAtRandomMomentsLoseNoCommittedValue) {
  constexpr int kWriters = 4, kRounds = 3, kMaxWrites = 100000;
  std::mt19937 random(20261221);
  SettingsStore(path_).WriteValue("Software\\Kept", "Before", "all the kills");
  for (int round = 0; round < kRounds; ++round) {
    struct Writer {
      pid_t pid;
      int fd;
      int committed = -1;
    };
    std::vector<Writer> writers;
    for (int w = 0; w < kWriters; ++w) {
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      const pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        SettingsStore store(path_);
        const std::string key =
            "Software\\Round" + std::to_string(round) + "\\W" + std::to_string(w);
        for (std::int32_t i = 0; i < kMaxWrites; ++i) {
          store.WriteValue(key, "V" + std::to_string(i), Value(w, i));
          store.WriteValue("Software\\Shared", "Last" + std::to_string(w), Value(w, i));
          // Reported only once both writes are committed.
          if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
        }
        _exit(0);
      }
      close(fds[1]);
      writers.push_back({pid, fds[0]});
    }
    // Each writer is killed after a random number of its commits, while it
    // is in the middle of its next ones.
    for (Writer& w : writers) {
      const int killAfter = std::uniform_int_distribution<int>(1, 60)(random);
      std::int32_t i;
      while (w.committed + 1 < killAfter && read(w.fd, &i, sizeof i) == sizeof i) w.committed = i;
      kill(w.pid, SIGKILL);
      int status = 0;
      waitpid(w.pid, &status, 0);
      // Commits reported before the kill arrived.
      while (read(w.fd, &i, sizeof i) == sizeof i) w.committed = i;
      close(w.fd);
      ASSERT_GE(w.committed, 0);
    }

    SettingsStore store(path_);  // opens after the kills
    EXPECT_EQ(store.ReadValue("Software\\Kept", "Before"), "all the kills");
    for (int w = 0; w < kWriters; ++w) {
      const std::string key = "Software\\Round" + std::to_string(round) + "\\W" + std::to_string(w);
      SCOPED_TRACE(key);
      for (int i = 0; i <= writers[w].committed; ++i)
        ASSERT_EQ(store.ReadValue(key, "V" + std::to_string(i)), Value(w, i)) << i;
      const auto last = store.ReadValue("Software\\Shared", "Last" + std::to_string(w));
      ASSERT_TRUE(last.has_value());
      const int lastIndex = std::stoi(last->substr(last->find(':') + 1));
      EXPECT_GE(lastIndex, writers[w].committed);
      EXPECT_LE(lastIndex, writers[w].committed + 1) << "at most the write the kill cut off";
    }
    store.WriteValue("Software\\Kept", "After" + std::to_string(round), "written");
  }
  EXPECT_EQ(SettingsStore(path_).ReadValue("Software\\Kept", "After2"), "written");
}

TEST_F(SettingsStoreFaultTest, StoreTheUserMayNotWriteIsReportedWithItsName) {
  {
    SettingsStore store(path_);
    store.WriteValue("Software\\Kept", "Value", "kept");
  }
  chmod((dir_ + "/vestrel").c_str(), 0755);
  for (const char* suffix : {"", "-wal", "-shm"}) chmod((path_ + suffix).c_str(), 0644);
  chmod(dir_.c_str(), 0755);
  const std::string message = ErrorInChild([&] {
    // Root writes any file; the check runs as a user who may only read.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    SettingsStore store(path_);
    store.WriteValue("Software\\Kept", "Value", "changed");
  });
  EXPECT_NE(message.find(path_), std::string::npos) << message;
  EXPECT_EQ(SettingsStore(path_).ReadValue("Software\\Kept", "Value"), "kept");
}

TEST_F(SettingsStoreFaultTest, FullFileSystemIsReportedWithItsNameAndLosesNothingCommitted) {
  {
    SettingsStore store(path_);
    store.WriteValue("Software\\Kept", "Value", "kept");
  }
  const std::string big(64 * 1024, 'x');
  const std::string message = ErrorInChild([&] {
    // A file-size limit stands in for the full disk: a write past it fails
    // with EFBIG, as one on a full disk fails with ENOSPC.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1 << 20, 1 << 20};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    SettingsStore store(path_);
    for (int i = 0; i < 64; ++i) store.WriteValue("Software\\Big", "V" + std::to_string(i), big);
  });
  EXPECT_NE(message.find(path_), std::string::npos) << message;
  SettingsStore store(path_);
  EXPECT_EQ(store.ReadValue("Software\\Kept", "Value"), "kept");
  // What was committed before the disk filled is whole.
  for (const std::string& name : store.ListValues("Software\\Big"))
    EXPECT_EQ(store.ReadValue("Software\\Big", name), big) << name;
  store.WriteValue("Software\\Kept", "After", "room again");
  EXPECT_EQ(store.ReadValue("Software\\Kept", "After"), "room again");
}

}  // namespace
}  // namespace platform
