// Starting programs without a shell, from Windows-style command lines.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace platform {

// Splits at blanks (space, tab); a double-quoted part keeps its blanks (the
// quotes go), as Windows programs split their command lines:
//  - the program word ends at the first unquoted blank; '"' only switches
//    quoting there and '\' is a plain character;
//  - in later arguments 2n backslashes before '"' give n backslashes and the
//    quote switches quoting, 2n+1 give n backslashes and a literal '"';
//    inside quotes '""' is a literal '"'; other backslashes stay as they are
//    (Software\Vestrel\Morva\ver_5.4\ passes unchanged);
//  - '""' on its own is an empty argument.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Maps a program word to an executable: "X.exe"/"X" (any case) becomes the
// executable `x` beside the running executable when it exists there, else the
// word looked up on PATH (lower case first, then as given; empty PATH entries
// are skipped); a word with '/' or '\' ('\' read as '/') is a path and is
// used as it is ("dir/x.exe" also finds "dir/x"). Returns "" when nothing is
// found.
std::string ResolveProgram(std::string_view word);

// ResolveProgram for a program word the host sent: a drive name
// ("Q:\TOOLS\X.EXE") is looked for inside its drive through `drives`, as a
// path ("x.exe" also finds "x"), and is "" when it is not there or a link
// leads out of the drive; any other word goes to ResolveProgram.
std::string ResolveHostProgram(std::string_view word, const HostPathMapper& drives);

// Folder of the running executable, with trailing '/'.
std::string ExecutableDir();

// Sets up `attr` (initialised) so that the child starts with an empty signal
// mask and default signal dispositions, whatever the calling thread blocks.
void SetDefaultSignalsOnSpawn(posix_spawnattr_t& attr);

// The child gets the caller's environment and stdout/stderr, no other open
// descriptor, an empty signal mask and default signal dispositions.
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
  int exitCode = -1;  // with wait: exit status, or 128 + signal
};

// A started child that can be waited for or ended later.
class Process {
 public:
  Process() = default;
  ~Process();  // does not end the child; one not waited for is reaped in the background
  Process(Process&&) noexcept;
  Process& operator=(Process&&) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // argv[0] is resolved with ResolveProgram (a relative path against the
  // caller's folder) and passed as the child's argv[0]. Failure to exec or to
  // enter the working directory is reported here (result.started false), not
  // as a child that dies later. With opts.wait the child is waited for.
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
// (reaped automatically). With `drives` the program word is a host's name
// (ResolveHostProgram).
LaunchResult Launch(std::string_view commandLine, const LaunchOptions& opts = {},
                    const HostPathMapper* drives = nullptr);

}  // namespace platform
