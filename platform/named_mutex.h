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

  // The runtime folder (created on demand) and the file stem of a name.
  static std::string RuntimeDir();
  static std::string FileStem(std::string_view name);

 private:
  std::string name_;
  int openFd_ = -1;
  int lockFd_ = -1;
  int owned_ = 0;  // recursion count
};

}  // namespace platform
