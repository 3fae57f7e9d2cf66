// Named mutexes shared between processes of one user, standing in for the
// Windows named mutexes ("MM_Sinhro:<pid>", "Print_Menu1",
// "MORVA_PLINK_LP_<port>", "Morva:<pid>").
//
// Built on locked files in the per-user runtime folder
// ($XDG_RUNTIME_DIR/vestrel, else /tmp/vestrel-<uid>, mode 0700). Every open
// handle holds a shared lock on "<name>.open", so the mutex exists as long as
// some process has it open; the owner holds an exclusive lock on
// "<name>.lock" and writes its pid there, so a later owner can tell that the
// previous holder died without releasing it (abandoned). Locks belong to the
// open file, so two handles in one process exclude each other just as two
// processes do; one handle's Wait while it already owns the mutex succeeds
// at once (Windows mutexes are recursive for their owner).
//
// Like a Windows mutex, the mutex goes away with its last open handle: the
// last handle to close removes both files, and a handle that finds itself the
// only one open clears what a killed process left behind, so "abandoned" is
// only reported to handles that were open while the holder died.
//
// One handle is used by one thread at a time; different handles may be used
// by different threads at once. The files are opened close-on-exec, so
// started programs never inherit a lock.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class MutexWait { Obtained, Abandoned, Timeout, Failed };

class NamedMutex {
 public:
  static constexpr int kInfinite = -1;

  // Creates or opens the mutex (not owned).
  explicit NamedMutex(std::string name);
  ~NamedMutex();  // releases when owned, then closes
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  const std::string& name() const { return name_; }
  bool IsOpen() const { return openFd_ >= 0; }

  // Waits up to timeoutMs milliseconds (0: just try; kInfinite: no limit).
  MutexWait Wait(int timeoutMs);
  void Release();
  bool Owned() const { return owned_ > 0; }

  // Whether a process other than this handle holds the mutex now, asked
  // without taking it.
  bool HeldByAnother() const;

  // Whether any process has a mutex of this name open.
  static bool Exists(std::string_view name);
  // Whether a mutex of this name is owned by anyone, asked without opening it.
  static bool IsHeld(std::string_view name);

  // Removes the files of every mutex that no process has open any more (the
  // files killed processes left behind); returns how many mutexes it
  // removed. Safe while other processes open and close mutexes.
  static int RemoveAbandoned();

  // The runtime folder without trailing '/', created on demand; "" when it
  // cannot be created or is not private (owned by another user, or writable
  // by group or others), in which case no mutex can be opened.
  static std::string RuntimeDir();
  // The file stem of a name: bytes outside [A-Za-z0-9_.-] are written as
  // %XX; a stem longer than 200 characters is cut and ends in '~' and a hash
  // of the whole name; the empty name is "%".
  static std::string FileStem(std::string_view name);

 private:
  void Open();
  void Close();
  static bool FileLocked(std::string_view name, const char* suffix);

  std::string name_;
  std::string openPath_;
  std::string lockPath_;
  int openFd_ = -1;
  int lockFd_ = -1;
  int owned_ = 0;  // recursion count
};

}  // namespace platform
