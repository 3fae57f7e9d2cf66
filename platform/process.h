// Starting programs without a shell, from Windows-style command lines.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits at blanks; a double-quoted part keeps its blanks (the quotes go).
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Maps a program word to an executable: "X.exe"/"X" (any case) becomes the
// executable `x` beside the running executable when it exists there, else the
// word looked up on PATH; a word with '/' is a path and is used as it is.
// Returns "" when nothing is found.
std::string ResolveProgram(std::string_view word);

// Folder of the running executable, with trailing '/'.
std::string ExecutableDir();

struct LaunchOptions {
  std::string workingDir;  // empty: inherit
  bool wait = false;       // wait for the end; exitCode is then set
  bool noWindow = false;   // no display hint (DISPLAY is kept; stdin from /dev/null)
};

struct LaunchResult {
  bool started = false;
  int error = 0;        // errno of the failure to start (ENOENT, ENOEXEC, EACCES, ...)
  std::string message;  // readable reason when !started
  pid_t pid = -1;
  int exitCode = -1;    // with wait: exit status, or 128 + signal
};

// A started child that can be waited for or ended later.
class Process {
 public:
  Process() = default;
  ~Process();  // does not end the child
  Process(Process&&) noexcept;
  Process& operator=(Process&&) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // argv[0] is resolved with ResolveProgram. Failure to exec is reported
  // here (result.started false), not as a child that dies later.
  static Process Start(const std::vector<std::string>& argv, const LaunchOptions& opts,
                       LaunchResult& result);

  pid_t pid() const { return pid_; }
  bool Running();
  // Blocks; returns exit status (128 + signal when killed).
  int Wait();
  // SIGTERM, then SIGKILL after graceMs when still running; reaps the child.
  void Terminate(int graceMs = 1000);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
};

// Start from a Windows command line. Without wait the child is detached
// (reaped automatically).
LaunchResult Launch(std::string_view commandLine, const LaunchOptions& opts = {});

}  // namespace platform
