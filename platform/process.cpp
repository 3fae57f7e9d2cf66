/*
 * Turns a Windows-style command line into a child process with posix_spawn and keeps track of that
 * child until it is reaped. Launch splits the line, may resolve the program word inside a host
 * drive, and hands the words to Process::Start, which resolves, spawns and fills a LaunchResult.
 * The Process that comes back holds the pid. Whichever of Running, Wait or Terminate first
 * collects the exit status sets reaped_; from then on the pid is not passed to waitpid or kill
 * again, since the kernel may have given it to another process.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "host_place_files.h"
#include "paths.h"

extern char** environ;

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The length is checked first because size() - 4 would wrap around on a shorter word. A word that
// is just ".exe" passes, so callers that strip the ending can be left with nothing.
bool EndsWithExe(std::string_view word) {
  if (word.size() < 4) return false;
  std::string_view tail = word.substr(word.size() - 4);
  return tail[0] == '.' && AsciiLower(tail[1]) == 'e' && AsciiLower(tail[2]) == 'x' &&
         AsciiLower(tail[3]) == 'e';
}

// stat follows links, so a link to a program counts. The regular-file test is needed because X_OK
// on a folder only means that it may be searched.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program word: blanks end it unless quoted, quotes only switch quoting,
// backslashes are plain characters (it is a file name).
size_t ReadProgramWord(std::string_view line, size_t i, std::string& word) {
  bool quoted = false;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"')
      quoted = !quoted;
    else if (IsBlank(c) && !quoted)
      break;
    else
      word.push_back(c);
  }
  // This is the index of the blank that ended the word, or line.size() when the word ran to the
  // end, as it does with a quote that is never closed.
  return i;
}

// Any later argument, with the backslash rules of Windows programs: 2n
// backslashes before '"' give n backslashes and the quote switches quoting;
// 2n+1 give n backslashes and a literal '"'; inside quotes '""' is a literal
// '"'; backslashes not before '"' stay as they are.
size_t ReadArgument(std::string_view line, size_t i, std::string& arg) {
  bool quoted = false;
  while (i < line.size()) {
    // The whole run is counted before anything is appended, because its meaning depends on whether
    // a quote follows.
    size_t slashes = 0;
    while (i < line.size() && line[i] == '\\') ++slashes, ++i;
    if (i < line.size() && line[i] == '"') {
      // Halving covers both cases: the three backslashes in a\\\"b give 3 / 2 = 1 backslash, and
      // the odd one left over makes the quote literal.
      arg.append(slashes / 2, '\\');
      if (slashes % 2 == 1) {
        arg.push_back('"');
      } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        // Quoting stays on here. This step and the one below skip both quotes of the pair, so "say
        // ""hi""" becomes say "hi".
        arg.push_back('"');
        ++i;
      } else {
        quoted = !quoted;
      }
      ++i;
      continue;
    }
    arg.append(slashes, '\\');
    if (i >= line.size() || (IsBlank(line[i]) && !quoted)) break;
    arg.push_back(line[i++]);
  }
  return i;
}

// A child killed by SIGKILL (9) gives 128 + 9 = 137, the number a shell would show.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Reaps a child that nobody waits for, so it does not stay a zombie.
void ReapInBackground(pid_t pid) {
  try {
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the child stays a zombie until this process ends.
  }
}

// posix_spawn gives one error number for a failed chdir and a failed exec alike, so the folder is
// examined afterwards to choose the message. The number comes in as a parameter because this stat
// may change errno.
std::string StartFailure(const std::string& path, const LaunchOptions& opts, int error) {
  struct stat st {};
  if (!opts.workingDir.empty() && (stat(opts.workingDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
    return "cannot enter the folder " + opts.workingDir + ": " + std::strerror(error);
  return "cannot start " + path + ": " + std::strerror(error);
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < commandLine.size() && IsBlank(commandLine[i])) ++i;
  if (i == commandLine.size()) return words;
  words.emplace_back();
  i = ReadProgramWord(commandLine, i, words.back());
  for (;;) {
    while (i < commandLine.size() && IsBlank(commandLine[i])) ++i;
    if (i == commandLine.size()) break;
    // Added before reading, so that "" still counts as an argument although it appends no
    // character.
    words.emplace_back();
    i = ReadArgument(commandLine, i, words.back());
  }
  return words;
}

void SetDefaultSignalsOnSpawn(posix_spawnattr_t& attr) {
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // Without these flags posix_spawn would ignore the mask and the signal set stored above.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

std::string ExecutableDir() {
  char buf[PATH_MAX];
  // readlink writes no terminating zero; the returned length marks the end.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

std::string ResolveProgram(std::string_view word) {
  std::string program(word);
  for (char& c : program)
    if (c == '\\') c = '/';
  if (program.find('/') != std::string::npos) {
    // A path names its file; "dir/x.exe" also finds "dir/x" when only that
    // exists.
    if (!IsExecutableFile(program) && EndsWithExe(program)) {
      std::string bare = program.substr(0, program.size() - 4);
      if (IsExecutableFile(bare)) return bare;
    }
    // Returned even when no such file exists, so that the spawn reports the actual reason, such as
    // ENOENT or EACCES.
    return program;
  }
  if (EndsWithExe(program)) program.resize(program.size() - 4);
  if (program.empty()) return "";
  std::string lower = program;
  for (char& c : lower) c = AsciiLower(c);

  const std::string beside = ExecutableDir() + lower;
  if (IsExecutableFile(beside)) return beside;
  const char* env = std::getenv("PATH");
  const std::string_view path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  // The lower-case name is tried in every PATH folder before the given spelling is tried in any,
  // so cameltool in the last folder wins over CamelTool in the first.
  for (const std::string* name : {&lower, &program}) {
    // After the last entry start becomes size() + 1, which ends the loop; start == size() is the
    // empty entry after a trailing colon.
    for (size_t start = 0; start <= path.size();) {
      size_t end = path.find(':', start);
      if (end == std::string_view::npos) end = path.size();
      std::string_view dir = path.substr(start, end - start);
      start = end + 1;
      if (dir.empty()) continue;  // an empty entry would mean the current folder
      std::string candidate = std::string(dir) + "/" + *name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    if (program == lower) break;
  }
  return "";
}

std::string ResolveHostProgram(std::string_view word, const HostPathMapper& drives) {
  const HostPlace place = drives.Place(word);
  if (!place.InDrive()) return ResolveProgram(word);
  const std::string found = ExistingHostPlace(place);
  if (!IsExecutableFile(found) && EndsWithExe(place.inDrive)) {
    const std::string bare =
        ExistingHostPlace({place.root, place.inDrive.substr(0, place.inDrive.size() - 4)});
    if (IsExecutableFile(bare)) return bare;
  }
  return found;
}

Process::~Process() {
  if (pid_ > 0 && !reaped_) ReapInBackground(pid_);
}

// Clearing the other pid_ is enough to disarm it, since its methods and destructor test pid_
// before they look at reaped_ or status_.
Process::Process(Process&& other) noexcept
    : pid_(other.pid_), reaped_(other.reaped_), status_(other.status_) {
  other.pid_ = -1;
}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    // The child held so far would lose its only owner when pid_ is overwritten, so it is handed
    // over for reaping first.
    if (pid_ > 0 && !reaped_) ReapInBackground(pid_);
    pid_ = other.pid_;
    reaped_ = other.reaped_;
    status_ = other.status_;
    other.pid_ = -1;
  }
  return *this;
}

Process Process::Start(const std::vector<std::string>& argv, const LaunchOptions& opts,
                       LaunchResult& result) {
  result = LaunchResult{};
  Process process;
  if (argv.empty() || argv[0].empty()) {
    result.error = EINVAL;
    result.message = "no program named";
    return process;
  }
  std::string path = ResolveProgram(argv[0]);
  if (path.empty()) {
    result.error = ENOENT;
    result.message = "program not found: " + argv[0];
    return process;
  }
  // Resolved against the caller's folder, not the child's working folder.
  if (path[0] != '/') path = WorkingDir() + "/" + path;

  // These pointers lead into path and argv, so neither may change before posix_spawn returns. The
  // resolved path takes the place of argv[0].
  std::vector<char*> args;
  args.push_back(path.data());
  for (size_t i = 1; i < argv.size(); ++i) args.push_back(const_cast<char*>(argv[i].c_str()));
  args.push_back(nullptr);

  // The child inherits no descriptor beyond stdin/stdout/stderr, no blocked
  // signal and no handler or ignored disposition of ours. posix_spawn reports
  // a failing exec (or chdir) here, before any child code runs.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!opts.workingDir.empty())
    posix_spawn_file_actions_addchdir_np(&actions, opts.workingDir.c_str());
  if (opts.noWindow)
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  SetDefaultSignalsOnSpawn(attr);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    result.error = rc;
    result.message = StartFailure(path, opts, rc);
    return process;
  }
  process.pid_ = pid;
  result.started = true;
  result.pid = pid;
  if (opts.wait) result.exitCode = process.Wait();
  return process;
}

bool Process::Running() {
  if (pid_ <= 0 || reaped_) return false;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  while (r < 0 && errno == EINTR) r = waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  // Any answer but 0 is final: either the child was reaped just now, or waitpid failed and the
  // status stays unknown as -1.
  reaped_ = true;
  status_ = r == pid_ ? DecodeStatus(status) : -1;
  return false;
}

int Process::Wait() {
  if (pid_ <= 0) return -1;
  if (reaped_) return status_;
  int status = 0;
  pid_t r;
  do r = waitpid(pid_, &status, 0);
  while (r < 0 && errno == EINTR);
  reaped_ = true;
  status_ = r == pid_ ? DecodeStatus(status) : -1;
  return status_;
}

// Each signal follows a Running() that returned true, so the child is still unreaped and its pid
// cannot belong to another process. With graceMs 0 SIGKILL follows at the first check that finds
// the child alive.
void Process::Terminate(int graceMs) {
  if (!Running()) return;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      Wait();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

LaunchResult Launch(std::string_view commandLine, const LaunchOptions& opts,
                    const HostPathMapper* drives) {
  LaunchResult result;
  std::vector<std::string> argv = SplitCommandLine(commandLine);
  if (drives && !argv.empty() && !argv[0].empty()) {
    std::string program = ResolveHostProgram(argv[0], *drives);
    if (program.empty()) {
      result.error = ENOENT;
      result.message = "program not found: " + argv[0];
      return result;
    }
    // Start runs this through ResolveProgram again; a result with a '/' is taken as a path there
    // and not searched on PATH.
    argv[0] = std::move(program);
  }
  // The returned Process is dropped at the end of this statement. Without wait its destructor
  // passes the child to the background reaper; with wait the child is already reaped.
  Process::Start(argv, opts, result);
  return result;
}

}  // namespace platform
