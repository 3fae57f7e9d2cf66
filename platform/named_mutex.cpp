#include "named_mutex.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace platform {
namespace {

// Open-file-description locks: they belong to the open file (not to the
// process, as classic record locks do), so separate handles in one process
// exclude each other, and unlike flock() they can be tested without being
// taken (F_OFD_GETLK).
bool SetLock(int fd, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Whether another open file holds a lock that would keep `type` out.
bool LockedByOther(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

int OpenFile(const std::string& path, int flags) {
  for (;;) {
    int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Whether `path` still names the file open as fd (a closing handle may have
// removed it between our open and our lock).
bool StillLinked(int fd, const std::string& path) {
  struct stat open {
  }, named{};
  if (fstat(fd, &open) != 0 || lstat(path.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool IsSafeByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

void WarnUnsafeDir(const std::string& dir) {
  static std::atomic<bool> warned{false};
  if (!warned.exchange(true))
    std::fprintf(stderr,
                 "vestrel: the folder %s is not private to this user; named mutexes are "
                 "not available\n",
                 dir.c_str());
}

// Empties the lock file. Should that fail, the next owner merely takes an
// old pid for a holder that died; the lock itself is unaffected.
void ClearPid(int fd) {
  while (ftruncate(fd, 0) != 0 && errno == EINTR) {
  }
}

constexpr size_t kMaxStem = 200;

}  // namespace

// Whether some handle holds a lock on the mutex file with this suffix; the
// file is not created.
bool NamedMutex::FileLocked(std::string_view name, const char* suffix) {
  std::string dir = RuntimeDir();
  if (dir.empty()) return false;
  int fd = OpenFile(dir + "/" + FileStem(name) + suffix, O_RDONLY);
  if (fd < 0) return false;
  const bool locked = LockedByOther(fd, F_WRLCK);
  close(fd);
  return locked;
}

std::string NamedMutex::RuntimeDir() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = (xdg && xdg[0] == '/') ? std::string(xdg) + "/vestrel"
                                           : "/tmp/vestrel-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return "";
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
    WarnUnsafeDir(dir);
    return "";
  }
  return dir;
}

std::string NamedMutex::FileStem(std::string_view name) {
  if (name.empty()) return "%";
  static const char kHex[] = "0123456789ABCDEF";
  std::string stem;
  size_t cut = std::string::npos;  // where the stem is cut when it gets too long
  for (unsigned char c : name) {
    if (cut == std::string::npos && stem.size() + 3 > kMaxStem - 17) cut = stem.size();
    if (IsSafeByte(c)) {
      stem.push_back(static_cast<char>(c));
    } else {
      stem.push_back('%');
      stem.push_back(kHex[c >> 4]);
      stem.push_back(kHex[c & 15]);
    }
  }
  if (stem.size() <= kMaxStem) return stem;
  // 64-bit FNV-1a of the whole name keeps long names apart; '~' never
  // appears in an encoded name, so a cut stem cannot equal a whole one.
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
  char tail[18];
  std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
  stem.resize(cut);
  return stem + tail;
}

int NamedMutex::RemoveAbandoned() {
  const std::string dir = RuntimeDir();
  if (dir.empty()) return 0;
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  static constexpr std::string_view kOpen = ".open";
  int removed = 0;
  while (const dirent* e = readdir(d)) {
    const std::string_view file = e->d_name;
    if (file.size() <= kOpen.size() || file.substr(file.size() - kOpen.size()) != kOpen) continue;
    const std::string stem(file.substr(0, file.size() - kOpen.size()));
    const std::string openPath = dir + "/" + stem + ".open";
    const int fd = OpenFile(openPath, O_RDWR);
    if (fd < 0) continue;
    // As the last handle's close does: the exclusive lock is had only when
    // no handle is open, and a handle opening meanwhile finds the file
    // unlinked and starts over.
    if (SetLock(fd, F_WRLCK, false) && StillLinked(fd, openPath)) {
      unlink((dir + "/" + stem + ".lock").c_str());
      unlink(openPath.c_str());
      ++removed;
    }
    close(fd);
  }
  closedir(d);
  return removed;
}

NamedMutex::NamedMutex(std::string name) : name_(std::move(name)) { Open(); }

NamedMutex::~NamedMutex() { Close(); }

void NamedMutex::Open() {
  std::string dir = RuntimeDir();
  if (dir.empty()) return;
  std::string stem = FileStem(name_);
  openPath_ = dir + "/" + stem + ".open";
  lockPath_ = dir + "/" + stem + ".lock";
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = OpenFile(openPath_, O_RDWR | O_CREAT);
    if (fd < 0) return;
    // Shared: every open handle; exclusive only for a moment by a handle
    // that checks whether it is alone.
    if (!SetLock(fd, F_RDLCK, true)) {
      close(fd);
      return;
    }
    if (!StillLinked(fd, openPath_)) {
      close(fd);
      continue;
    }
    int lockFd = OpenFile(lockPath_, O_RDWR | O_CREAT);
    if (lockFd < 0) {
      close(fd);
      return;
    }
    if (SetLock(fd, F_WRLCK, false)) {
      // No other handle is open: whatever the lock file holds was left by a
      // process that died, and the mutex starts afresh.
      if (SetLock(lockFd, F_WRLCK, false)) {
        ClearPid(lockFd);
        SetLock(lockFd, F_UNLCK, false);
      }
      SetLock(fd, F_RDLCK, false);
    }
    openFd_ = fd;
    lockFd_ = lockFd;
    return;
  }
}

void NamedMutex::Close() {
  if (openFd_ < 0) return;
  if (owned_ > 0) {
    owned_ = 1;
    Release();
  }
  // The last handle removes the files; while it holds the exclusive lock no
  // other handle can open the mutex, and one that opened the file just
  // before sees it unlinked and starts over.
  if (SetLock(openFd_, F_WRLCK, false)) {
    unlink(lockPath_.c_str());
    unlink(openPath_.c_str());
  }
  close(lockFd_);
  close(openFd_);
  lockFd_ = openFd_ = -1;
}

MutexWait NamedMutex::Wait(int timeoutMs) {
  if (!IsOpen()) return MutexWait::Failed;
  if (owned_ > 0) {
    ++owned_;
    return MutexWait::Obtained;
  }
  bool got = false;
  if (timeoutMs < 0) {
    got = SetLock(lockFd_, F_WRLCK, true);
  } else {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto step = std::chrono::microseconds(100);
    for (;;) {
      if (SetLock(lockFd_, F_WRLCK, false)) {
        got = true;
        break;
      }
      if (errno != EAGAIN && errno != EACCES) break;
      const auto now = Clock::now();
      if (now >= deadline) return MutexWait::Timeout;
      // Short steps at first, so a mutex released within a short wait is
      // taken in it; the last try comes at the deadline.
      std::this_thread::sleep_for(std::min<Clock::duration>(step, deadline - now));
      step = std::min(step * 2, std::chrono::microseconds(5000));
    }
  }
  if (!got) return MutexWait::Failed;
  char old[32];
  const ssize_t n = pread(lockFd_, old, sizeof old, 0);
  char pid[24];
  const int len = std::snprintf(pid, sizeof pid, "%d\n", static_cast<int>(getpid()));
  ClearPid(lockFd_);
  // Should the write fail, a later owner cannot tell that this one died; the
  // mutex itself still works.
  while (pwrite(lockFd_, pid, len, 0) < 0 && errno == EINTR) {
  }
  owned_ = 1;
  return n > 0 ? MutexWait::Abandoned : MutexWait::Obtained;
}

void NamedMutex::Release() {
  if (owned_ == 0 || --owned_ > 0) return;
  // Clear the pid first: a lock file that still names an owner after the
  // lock is gone means that owner died holding it.
  ClearPid(lockFd_);
  SetLock(lockFd_, F_UNLCK, false);
}

bool NamedMutex::HeldByAnother() const { return IsOpen() && LockedByOther(lockFd_, F_WRLCK); }

bool NamedMutex::Exists(std::string_view name) { return FileLocked(name, ".open"); }

bool NamedMutex::IsHeld(std::string_view name) { return FileLocked(name, ".lock"); }

}  // namespace platform
