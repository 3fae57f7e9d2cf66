/*
 * Runs a private cupsd for printing tests out of a temporary folder and reads back what its queues
 * received. The constructor writes the configuration, starts the daemon, waits for its socket and
 * then points the process's CUPS_SERVER and HOME at it. A small shell backend copies raw jobs into
 * one folder per queue, while cups-pdf turns PDF jobs into files; the wait methods poll those
 * folders. Stop ends the daemon before its files are deleted. The environment is shared by the
 * whole process, so servers that overlap in time have to be destroyed in reverse order of creation
 * to put the right values back.
 */
#include "tests/cups/cups_server.h"

#include <cups/cups.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tests {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kCupsLib = "/usr/lib/cups";
constexpr const char* kPdfConfigDir = "/etc/cups";
// Has to stay equal to "cups-pdf-" from AddPdfQueue followed by the "halden" that starts each name
// from UniquePdfInstance; otherwise the clean-up of leftover files finds nothing.
constexpr const char* kPdfConfigPrefix = "cups-pdf-halden";
// Serves as the backend's file name and as the scheme of the device URI, by which CUPS picks the
// backend. The script below repeats it literally when it cuts the folder out of DEVICE_URI, so the
// two change together.
constexpr const char* kCopyBackend = "halden-copy";

// The backend of the raw queues: the device URI names the folder, the job's
// bytes (a file argument, or stdin) go there under a temporary name first so
// a reader never sees half a job; its title goes beside it first.
constexpr const char* kCopyBackendScript = R"(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct halden-copy "Unknown" "Copy to folder"'
  exit 0
fi
dir=${DEVICE_URI#halden-copy:}
tmp="$dir/.job-$1"
printf '%s' "$3" > "$dir/title-$1" || exit 1
if [ $# -ge 6 ]; then cat "$6" > "$tmp" || exit 1; else cat > "$tmp" || exit 1; fi
mv "$tmp" "$dir/job-$1"
)";

// The stream is closed before it is tested, because buffered text may reach the disk only then; a
// full disk thus throws here instead of leaving a cut-off configuration.
void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  f.close();
  if (!f) throw std::runtime_error("cannot write " + path);
  ::chmod(path.c_str(), mode);
}

// A file that cannot be opened gives an empty string, not an error. ErrorLogTail relies on this
// when cupsd has not written a log yet.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// An existing folder is accepted and only gets the mode, which lets WriteConfig pass the root
// folder that mkdtemp has already made.
void MakeDir(const std::string& path, mode_t mode = 0755) {
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  ::chmod(path.c_str(), mode);  // not narrowed by the umask
}

// A PPD with a single A4 paper whose imageable area lies `m` inside the
// paper's edges. PDF needs no filter, so a job reaches the backend as sent.
std::string OnePaperPpd(const CupsServer::ImageableMargins& m) {
  constexpr double kWidth = 595, kHeight = 842;  // A4 in points
  std::ostringstream area;
  // PPD order is left, bottom, right, top, measured from the paper's lower left corner, so the
  // right and top margins are subtracted from the paper size. Margins of left 10, bottom 20, right
  // 30 and top 40 give "10 20 565 802".
  area << m.left << ' ' << m.bottom << ' ' << kWidth - m.right << ' ' << kHeight - m.top;
  return "*PPD-Adobe: \"4.3\"\n"
         "*FormatVersion: \"4.3\"\n"
         "*FileVersion: \"1.0\"\n"
         "*LanguageVersion: English\n"
         "*LanguageEncoding: ISOLatin1\n"
         "*PCFileName: \"HALDEN.PPD\"\n"
         "*Manufacturer: \"Halden\"\n"
         "*Product: \"(Halden Test Paper)\"\n"
         "*ModelName: \"Halden Test Paper\"\n"
         "*ShortNickName: \"Halden Test Paper\"\n"
         "*NickName: \"Halden Test Paper\"\n"
         "*PSVersion: \"(3010.000) 0\"\n"
         "*LanguageLevel: \"3\"\n"
         "*ColorDevice: False\n"
         "*DefaultColorSpace: Gray\n"
         "*FileSystem: False\n"
         "*LandscapeOrientation: Plus90\n"
         "*TTRasterizer: Type42\n"
         "*cupsFilter: \"application/pdf 0 -\"\n"
         "*OpenUI *Resolution/Resolution: PickOne\n"
         "*OrderDependency: 10 AnySetup *Resolution\n"
         "*DefaultResolution: 600dpi\n"
         "*Resolution 600dpi/600 dpi: \"<</HWResolution[600 600]>>setpagedevice\"\n"
         "*CloseUI: *Resolution\n"
         "*OpenUI *PageSize/Page Size: PickOne\n"
         "*OrderDependency: 10 AnySetup *PageSize\n"
         "*DefaultPageSize: A4\n"
         "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
         "*CloseUI: *PageSize\n"
         "*OpenUI *PageRegion: PickOne\n"
         "*OrderDependency: 10 AnySetup *PageRegion\n"
         "*DefaultPageRegion: A4\n"
         "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
         "*CloseUI: *PageRegion\n"
         "*DefaultImageableArea: A4\n"
         "*ImageableArea A4/A4: \"" +
         area.str() +
         "\"\n"
         "*DefaultPaperDimension: A4\n"
         "*PaperDimension A4/A4: \"595 842\"\n";
}

// Signal 0 only asks whether the process exists; EPERM means it does but belongs to another user.
// Zero and negative values are ruled out first because kill would take them as process groups.
bool ProcessAlive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// cups-pdf reads its instance file from /etc/cups whatever the server root
// says; a test that died may have left one behind.
void RemoveStalePdfConfigs() {
  DIR* d = ::opendir(kPdfConfigDir);
  if (!d) return;
  const std::string prefix = kPdfConfigPrefix;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // atol stops at the "x" behind the process id: "cups-pdf-halden4711x2.conf" gives 4711. The
    // running test's own files are kept, so a second server in this process does not delete the
    // first one's. A name without a number gives 0, which counts as dead.
    pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
    if (!ProcessAlive(owner)) ::unlink((std::string(kPdfConfigDir) + "/" + name).c_str());
  }
  ::closedir(d);
}

// The process id keeps parallel test runs apart and the counter keeps the queues of one run apart,
// for example "halden4711x1" and then "halden4711x2". The "x" is needed to find the end of the
// process id again in RemoveStalePdfConfigs.
std::string UniquePdfInstance() {
  static std::atomic<int> counter{0};
  return "halden" + std::to_string(::getpid()) + "x" + std::to_string(++counter);
}

// Files of a folder, oldest first (by modification time, then name).
std::vector<std::string> FilesIn(const std::string& dir, const std::string& prefix,
                                 const std::string& suffix) {
  std::vector<std::pair<fs::file_time_type, std::string>> found;
  std::error_code ec;
  // With the error code, a folder that cannot be opened yields an empty list instead of an
  // exception, so a poll simply sees no files yet.
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    // The length test comes first: it keeps the suffix position from going below zero and stops
    // prefix and suffix from matching the same characters.
    if (name.size() < prefix.size() + suffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    found.emplace_back(e.last_write_time(ec), e.path().string());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto& f : found) paths.push_back(std::move(f.second));
  return paths;
}

// Job files are named job-N; order them by N.
std::vector<std::string> JobFiles(const std::string& dir) {
  // The backend's unfinished ".job-N" and its "title-N" do not start with "job-", so only jobs
  // that have been renamed into place are seen.
  auto paths = FilesIn(dir, "job-", "");
  auto number = [](const std::string& p) { return std::atol(p.c_str() + p.rfind("job-") + 4); };
  // Sorting by name would put job-10 before job-9. rfind takes the last "job-" of the path, which
  // is the file name's even if a folder or queue name contains the same text.
  std::sort(paths.begin(), paths.end(),
            [&](const std::string& a, const std::string& b) { return number(a) < number(b); });
  return paths;
}

}  // namespace

CupsServer::CupsServer(Queues queues) {
  RemoveStalePdfConfigs();
  // A socket path must fit into sockaddr_un; TMPDIR may be long.
  std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  // The template adds 19 characters and "/cups.sock" another 10, so a base of 60 ends at 89,
  // within the 108 bytes Linux has for a socket path including its terminator.
  if (base.size() > 60) base = "/tmp";
  std::string templ = base + "/halden-cups.XXXXXX";
  // mkdtemp replaces the X's in place, so templ holds the real folder name only after this call.
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed in " + base);
  root_ = templ;
  ::chmod(root_.c_str(), 0755);
  socket_ = root_ + "/cups.sock";
  home_ = root_ + "/home";
  // A constructor that throws gets no destructor call, so daemon and folder are cleared by hand.
  // The environment is still untouched at this point and needs no restoring.
  try {
    WriteConfig();
    StartDaemon();
  } catch (...) {
    Stop();
    throw;
  }

  // The old values are copied into strings before setenv, which may invalidate the pointers getenv
  // returned. The flags tell a variable that was unset from one that was empty.
  if (const char* s = std::getenv("CUPS_SERVER")) hadServer_ = true, oldServer_ = s;
  if (const char* h = std::getenv("HOME")) hadHome_ = true, oldHome_ = h;
  ::setenv("CUPS_SERVER", socket_.c_str(), 1);
  ::setenv("HOME", home_.c_str(), 1);
  cupsSetServer(socket_.c_str());  // this thread may have asked libcups before

  // From here on the environment has been changed too, so a failure has to undo both. The default
  // is set last because its queue must exist by then.
  if (queues == Queues::RawAndPdf) {
    try {
      AddRawQueue(kRawQueue);
      AddPdfQueue(kPdfQueue);
      SetDefault(kRawQueue);
    } catch (...) {
      Stop();
      RestoreEnvironment();
      throw;
    }
  }
}

CupsServer::~CupsServer() {
  Stop();
  RestoreEnvironment();
}

void CupsServer::RestoreEnvironment() {
  if (hadServer_)
    ::setenv("CUPS_SERVER", oldServer_.c_str(), 1);
  else
    ::unsetenv("CUPS_SERVER");
  if (hadHome_)
    ::setenv("HOME", oldHome_.c_str(), 1);
  else
    ::unsetenv("HOME");
  // A null name drops the server set in the constructor, so libcups goes back to its default
  // choice. libcups keeps this setting per thread, so it takes effect for the calling thread.
  cupsSetServer(nullptr);
}

void CupsServer::WriteConfig() {
  // Parents are listed before their children because MakeDir creates one level only; the empty
  // entry is the root folder itself.
  for (const char* d : {"", "/spool", "/cache", "/state", "/log", "/serverbin",
                        "/serverbin/backend", "/raw", "/pdf", "/pdfspool", "/home", "/ppd"})
    MakeDir(root_ + d);
  MakeDir(root_ + "/tmp", 01777);  // filters run as the lp user and need it

  // ServerBin: the system's filters, drivers and backends, plus our own
  // copying backend. Mode 0700 makes cupsd run it as root.
  for (const auto& e : fs::directory_iterator(kCupsLib)) {
    std::string name = e.path().filename().string();
    // The backend folder is a real one, filled with links entry by entry. Were it a link as well,
    // the copying backend would be written into the system's own folder.
    if (name != "backend") fs::create_symlink(e.path(), root_ + "/serverbin/" + name);
  }
  for (const auto& e : fs::directory_iterator(std::string(kCupsLib) + "/backend"))
    fs::create_symlink(e.path(), root_ + "/serverbin/backend/" + e.path().filename().string());
  WriteFile(root_ + "/serverbin/backend/" + kCopyBackend, kCopyBackendScript, 0700);

  // The server listens on its Unix socket alone, so several can run side by side without sharing a
  // port. With abort-job a failing job is dropped instead of stopping its queue, where it would
  // stay active and keep WaitUntilIdle waiting.
  WriteFile(root_ + "/cupsd.conf",
            "LogLevel info\n"
            "Listen " +
                socket_ +
                "\n"
                "Browsing No\n"
                "WebInterface No\n"
                "DefaultAuthType None\n"
                "ErrorPolicy abort-job\n"
                "MaxJobs 0\n"
                "PreserveJobHistory No\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  WriteFile(root_ + "/cups-files.conf", "ServerRoot " + root_ +
                                            "\n"
                                            "RequestRoot " +
                                            root_ +
                                            "/spool\n"
                                            "TempDir " +
                                            root_ +
                                            "/tmp\n"
                                            "CacheDir " +
                                            root_ +
                                            "/cache\n"
                                            "StateDir " +
                                            root_ +
                                            "/state\n"
                                            "ServerBin " +
                                            root_ +
                                            "/serverbin\n"
                                            "DataDir /usr/share/cups\n"
                                            "AccessLog " +
                                            root_ +
                                            "/log/access_log\n"
                                            "ErrorLog " +
                                            root_ +
                                            "/log/error_log\n"
                                            "PageLog " +
                                            root_ +
                                            "/log/page_log\n"
                                            "Printcap " +
                                            root_ +
                                            "/printcap\n"
                                            "SystemGroup root\n");
}

void CupsServer::StartDaemon() {
  std::string cupsd = ::access("/usr/sbin/cupsd", X_OK) == 0 ? "/usr/sbin/cupsd" : "/usr/bin/cupsd";
  std::string conf = root_ + "/cupsd.conf", files = root_ + "/cups-files.conf";
  std::string out = root_ + "/log/cupsd.out";
  // -f keeps cupsd in the foreground, so the forked process stays the daemon itself and pid_ can
  // be waited for and signalled. The strings behind these pointers are built before the fork
  // because the child must not allocate.
  std::vector<char*> argv = {cupsd.data(), const_cast<char*>("-f"), const_cast<char*>("-c"),
                             conf.data(),  const_cast<char*>("-s"), files.data(),
                             nullptr};
  const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Both ends close on exec: a successful start gives the parent end-of-file, a failed one the
  // child's errno. The parent has to close its own write end before reading, or that end-of-file
  // would never come.
  int report[2];  // the child reports a failed exec here
  if (outFd < 0 || nullFd < 0 || ::pipe2(report, O_CLOEXEC) != 0)
    Fail("cannot prepare cupsd's files");
  const pid_t parent = ::getpid();
  // Linux ties the death signal requested below to the thread that forks, so the thread that
  // constructs the server should live as long as the server is needed.
  pid_ = ::fork();
  if (pid_ == 0) {
    // cupsd ends with the test process, even when that one crashes or is
    // killed. Only async-signal-safe calls from here to exec.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal will follow; the changed parent id
    // reveals that case.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(nullFd, 0);
    ::dup2(outFd, 1);
    ::dup2(outFd, 2);
    ::execv(argv[0], argv.data());
    const int error = errno;
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(outFd);
  ::close(nullFd);
  ::close(report[1]);
  int error = 0;
  const bool execFailed = pid_ > 0 && ::read(report[0], &error, sizeof error) == sizeof error;
  ::close(report[0]);
  if (pid_ < 0 || execFailed) {
    const std::string reason = std::strerror(pid_ < 0 ? errno : error);
    // The child that could not exec is collected here, and pid_ is reset so that Stop does not
    // signal a number the system may have given to another process.
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    Fail("cannot start " + cupsd + ": " + reason + " (Debian package cups)");
  }

  // Ready once the socket accepts connections (cupsd listens only after it
  // has read its configuration and printers).
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  for (;;) {
    int status = 0;
    // Checked on each round so that a cupsd that rejects its configuration is reported at once,
    // with its own output, instead of after the full 20 seconds.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      Fail("cupsd ended at start: " + ReadFile(out));
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The structure is zeroed and the copy leaves out its last byte, so the path is always
    // terminated.
    std::strncpy(addr.sun_path, socket_.c_str(), sizeof addr.sun_path - 1);
    bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (up) break;
    // pid_ is still set when this throws; the constructor's handler then ends the daemon through
    // Stop.
    if (Clock::now() > deadline) Fail("cupsd did not start listening");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// May run more than once: pid_ and the configuration list are reset, and deleting a folder that is
// gone does nothing. The daemon has to be gone first, as it could otherwise still write into the
// folder being deleted.
void CupsServer::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    // waitpid returns 0 only while cupsd is still running. After ten seconds it is killed, and the
    // blocking wait then collects it.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }
  // These files lie in /etc/cups, outside the root folder, so deleting that folder would not
  // remove them.
  for (const auto& c : pdfConfigs_) ::unlink(c.c_str());
  pdfConfigs_.clear();
  if (!root_.empty()) {
    std::error_code ec;
    // Links are removed without following them, so the system's CUPS files behind serverbin stay.
    // The error code keeps this from throwing, since the destructor calls it.
    fs::remove_all(root_, ec);
  }
}

// Runs a program found through PATH, with stdout and stderr collected together, and returns its
// exit status. A program that cannot be started throws; one that fails is left to the caller to
// judge.
int CupsServer::RunTool(const std::vector<std::string>& args, std::string* output) const {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // The old entries are left out rather than followed by new ones, because a lookup normally
    // stops at the first match and would still find the old server.
    if (std::strncmp(*e, "CUPS_SERVER=", 12) != 0 && std::strncmp(*e, "HOME=", 5) != 0)
      env.emplace_back(*e);
  }
  env.push_back("CUPS_SERVER=" + socket_);
  env.push_back("HOME=" + home_);
  std::vector<char*> envp, argv;
  // Pointers are taken only once env is complete: short strings keep their text inside the string
  // object, so a later push_back could move it and leave these pointers dangling.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> a = args;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);

  int pipeFd[2];
  if (::pipe2(pipeFd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // The duplicates lose the close-on-exec flag while the original pipe ends keep it, so the tool
  // holds the pipe only as its stdout and stderr.
  posix_spawn_file_actions_adddup2(&fa, pipeFd[1], 1);
  posix_spawn_file_actions_adddup2(&fa, pipeFd[1], 2);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  ::close(pipeFd[1]);
  std::string text;
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    // The output is read to its end before waitpid; a tool that filled the pipe would otherwise
    // block while this process waited for it to exit. A read interrupted by a signal is repeated.
    while ((n = ::read(pipeFd[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipeFd[0]);
  // posix_spawnp returns the error number itself, so rc is used here and not errno.
  if (rc != 0) throw std::runtime_error("cannot run " + args[0] + ": " + std::strerror(rc));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output) *output = text;
  // Death by a signal is reported the way a shell does it: signal 9 gives 137, which cannot be
  // mistaken for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void CupsServer::RunAdmin(const std::vector<std::string>& argv) const {
  std::string out;
  if (RunTool(argv, &out) != 0) {
    std::string cmd;
    for (const auto& a : argv) cmd += a + " ";
    Fail(cmd + "failed: " + out);
  }
}

// The path ends in a slash so that callers can append a file name; the queue set-up cuts that
// slash off for mkdir and for the device URI.
std::string CupsServer::RawJobDir(const std::string& queue) const {
  return root_ + "/raw/" + queue + "/";
}

std::string CupsServer::PdfDir(const std::string& queue) const {
  return root_ + "/pdf/" + queue + "/";
}

void CupsServer::AddRawQueue(const std::string& name) {
  std::string dir = RawJobDir(name);
  MakeDir(dir.substr(0, dir.size() - 1));
  // -E has to follow -p: there it enables the queue and makes it accept jobs, while in front it
  // would ask for encryption. The "raw" model passes jobs on unfiltered to the backend named in
  // the URI.
  RunAdmin({"lpadmin", "-p", name, "-E", "-v",
            std::string(kCopyBackend) + ":" + dir.substr(0, dir.size() - 1), "-m", "raw", "-o",
            "printer-error-policy=abort-job"});
}

// Uses the same folder and backend as the raw variant, so RawJobs and WaitForRawJobs work on it
// too; what differs is the PPD, which tells programs the printable area.
void CupsServer::AddRawQueue(const std::string& name, const ImageableMargins& m) {
  std::string dir = RawJobDir(name);
  MakeDir(dir.substr(0, dir.size() - 1));
  const std::string ppd = root_ + "/ppd/" + name + ".ppd";
  WriteFile(ppd, OnePaperPpd(m));
  RunAdmin({"lpadmin", "-p", name, "-E", "-v",
            std::string(kCopyBackend) + ":" + dir.substr(0, dir.size() - 1), "-P", ppd, "-o",
            "printer-error-policy=abort-job"});
}

void CupsServer::AddPdfQueue(const std::string& name) {
  std::string dir = PdfDir(name);
  MakeDir(dir.substr(0, dir.size() - 1), 0777);
  std::string spool = root_ + "/pdfspool/" + name;
  MakeDir(spool, 01777);
  std::string instance = UniquePdfInstance();
  std::string config = std::string(kPdfConfigDir) + "/cups-pdf-" + instance + ".conf";
  // Out and AnonDirName name the same folder, so the PDF lands where PdfFiles looks whether or not
  // cups-pdf knows the job's user. The folders are open to everyone because the writer need not be
  // the test's user.
  WriteFile(config, "Out " + dir.substr(0, dir.size() - 1) +
                        "\n"
                        "AnonDirName " +
                        dir.substr(0, dir.size() - 1) +
                        "\n"
                        "Spool " +
                        spool +
                        "\n"
                        "Log " +
                        root_ +
                        "/log\n"
                        "Label 0\n"
                        "UserUMask 0000\n");
  // Recorded before the checks that may throw, so that Stop removes the file even if the queue is
  // never created.
  pdfConfigs_.push_back(config);
  const char* ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
  if (::access(ppd, R_OK) != 0) Fail(std::string("missing ") + ppd + " (printer-driver-cups-pdf)");
  // The instance in the URI selects the configuration file of the same name written above, which
  // gives each PDF queue its own output folder.
  RunAdmin({"lpadmin", "-p", name, "-E", "-v", "cups-pdf:/" + instance, "-P", ppd, "-o",
            "printer-error-policy=abort-job", "-o", "pdftops-renderer-default=pdftocairo"});
}

// Only the queue goes; its job folder and any cups-pdf configuration stay until Stop, so jobs
// already received can still be read.
void CupsServer::RemoveQueue(const std::string& name) { RunAdmin({"lpadmin", "-x", name}); }

void CupsServer::SetDefault(const std::string& name) { RunAdmin({"lpadmin", "-d", name}); }

// Waits for the jobs of all queues and all users, not just one queue. The server is asked before
// the deadline is looked at, so even a timeout of 0 gets one real check.
void CupsServer::WaitUntilIdle(int timeoutMs) const {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    http_t* http = httpConnect2(socket_.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                                5000, nullptr);
    if (!http) Fail("cannot connect to cupsd");
    cups_job_t* jobs = nullptr;
    int active = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    // A failed query returns -1. It frees nothing and does not count as idle, so the loop asks
    // again until the deadline.
    cupsFreeJobs(active > 0 ? active : 0, jobs);
    httpClose(http);
    if (active == 0) return;
    if (Clock::now() > deadline)
      Fail("jobs still active after " + std::to_string(timeoutMs) + " ms");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Contents come in the order of the job numbers, which the server counts across all its queues;
// the first job of a queue may therefore be job-3.
std::vector<std::string> CupsServer::RawJobs(const std::string& queue) const {
  std::vector<std::string> jobs;
  for (const auto& p : JobFiles(RawJobDir(queue))) jobs.push_back(ReadFile(p));
  return jobs;
}

// count is the total in the folder since the queue was made, not the number of new jobs, and the
// result may hold more. No wait for idle is needed, as the backend renames a job into place only
// when it is complete.
std::vector<std::string> CupsServer::WaitForRawJobs(const std::string& queue, std::size_t count,
                                                    int timeoutMs) const {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (JobFiles(RawJobDir(queue)).size() < count) {
    if (Clock::now() > deadline)
      Fail("queue " + queue + " received fewer than " + std::to_string(count) + " jobs");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return RawJobs(queue);
}

std::vector<std::string> CupsServer::PdfFiles(const std::string& queue) const {
  // The ".pdf" suffix also keeps out the "x.pdf.txt" that PdfText writes beside a PDF for a
  // moment.
  return FilesIn(PdfDir(queue), "", ".pdf");
}

std::vector<std::string> CupsServer::WaitForPdfFiles(const std::string& queue, std::size_t count,
                                                     int timeoutMs) const {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // cups-pdf writes the file while the job is active; it is complete once
  // the server is idle again.
  while (PdfFiles(queue).size() < count) {
    if (Clock::now() > deadline)
      Fail("queue " + queue + " wrote fewer than " + std::to_string(count) + " PDFs");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto left = deadline - Clock::now();
  // At least a second is granted for the job to finish: if the files appear 4800 ms into a timeout
  // of 5000, the remaining 200 are raised to 1000. The whole call can thus outlast timeoutMs.
  WaitUntilIdle(static_cast<int>(std::max<long long>(
      1000, std::chrono::duration_cast<std::chrono::milliseconds>(left).count())));
  // Listed afresh, since further files may have appeared while the server was finishing.
  return PdfFiles(queue);
}

// Converts through a text file next to the PDF, so that folder must be writable. Being static it
// needs no running server, and its errors carry no CUPS log.
std::string CupsServer::PdfText(const std::string& pdfPath) {
  std::string out = pdfPath + ".txt";
  pid_t pid = -1;
  std::vector<std::string> a = {"pdftotext", "-layout", "-enc", "UTF-8", pdfPath, out};
  std::vector<char*> argv;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  if (posix_spawnp(&pid, "pdftotext", nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot run pdftotext (poppler-utils)");
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("pdftotext failed on " + pdfPath);
  std::string text = ReadFile(out);
  ::unlink(out.c_str());
  return text;
}

std::string CupsServer::ErrorLogTail() const {
  std::string log = ReadFile(root_ + "/log/error_log");
  std::size_t pos = log.size();
  // Steps back one newline per round, at most 30. The newline that ends the log uses up the first
  // round, so a long log yields its last 29 lines, preceded by a line break; a shorter one is
  // returned whole.
  for (int lines = 0; lines < 30 && pos > 0; ++lines) {
    std::size_t nl = log.rfind('\n', pos - 1);
    if (nl == std::string::npos) {
      pos = 0;
      break;
    }
    pos = nl;
  }
  return log.substr(pos);
}

// Always throws, and callers count on it not returning: WaitUntilIdle would otherwise go on with a
// null connection. The log is copied into the message right here, so it survives when the
// constructor's handler deletes the folder.
void CupsServer::Fail(const std::string& what) const {
  throw std::runtime_error("private CUPS server at " + root_ + ": " + what + "\n" + ErrorLogTail());
}

}  // namespace tests
