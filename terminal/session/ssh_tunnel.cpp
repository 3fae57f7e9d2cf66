/*
 * Runs plink as a child process that forwards a loopback port, and prepares what that needs. A
 * LocalPortReservation settles the port first; the caller puts it into SshParameters, from which
 * PlinkArguments builds the command line. SshTunnel::Start writes the password to a private file,
 * sends plink's standard error to a second one, launches it and polls the kernel's socket table
 * until the port listens, plink ends or the deadline passes. Stop, which the destructor also
 * calls, ends the child.
 */
#include "terminal/session/ssh_tunnel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/paths.h"

namespace terminal::session {
namespace {

// Whether another program has 127.0.0.1:port bound already.
bool CanBindLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // With SO_REUSEADDR, connections of an earlier tunnel still in TIME_WAIT do not make the port
  // look taken, while a listening socket still does.
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  ::close(fd);
  // The probe socket is closed by now, so plink can bind the port itself; the named mutex keeps
  // other terminals off it in the meantime.
  return ok;
}

// A new file only the user can read, in the temporary folder.
std::string PrivateFile(const char* stem, int& fd) {
  // mkstemp replaces the six X's in place, so path holds the real file name afterwards.
  std::string path = platform::TempDir() + stem + "-XXXXXX";
  fd = ::mkstemp(path.data());  // mode 0600
  if (fd < 0) return {};
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return path;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the text, so the next one goes on from done.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// What plink wrote, without its note of the user name it logs in with.
std::string ReadPlinkMessages(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line, text;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // Blank lines are dropped after trimming; rfind with position 0 matches at the start of the
    // line only.
    if (line.empty() || line.rfind("Using username", 0) == 0) continue;
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

// The launcher passes the child our standard error; plink's is wanted in a
// file, so fd 2 points there while the child starts.
std::mutex stderrSwap;

platform::Process StartWithStderr(const std::vector<std::string>& argv,
                                  const platform::LaunchOptions& opts, int errFd,
                                  platform::LaunchResult& result) {
  // Descriptor 2 belongs to the whole process: two starts at once could save each other's file as
  // the original and restore the wrong one.
  std::lock_guard<std::mutex> lock(stderrSwap);
  std::fflush(stderr);
  const int saved = ::dup(2);
  ::dup2(errFd, 2);
  platform::Process p = platform::Process::Start(argv, opts, result);
  ::dup2(saved, 2);
  ::close(saved);
  return p;
}

}  // namespace

// Example: from 5001, with 5001 held by another terminal and 5002 bound by another program, the
// third try takes 5003. If no try succeeds, mutex_ stays null and held() is false.
LocalPortReservation::LocalPortReservation(int firstPort) : port_(firstPort) {
  for (int tries = 0; tries < kTries; ++tries) {
    // Each try has its own mutex object, destroyed at the end of the pass unless it is moved into
    // mutex_.
    auto mutex = std::make_unique<platform::NamedMutex>(MutexName(port_));
    const platform::MutexWait got = mutex->Wait(kWaitMs);
    if (got == platform::MutexWait::Obtained || got == platform::MutexWait::Abandoned) {
      if (CanBindLoopback(port_)) {
        mutex_ = std::move(mutex);
        return;
      }
      ++port_;  // another program has this port
    } else if (got == platform::MutexWait::Timeout) {
      ++port_;  // another terminal holds it
    }
  }
}

std::vector<std::string> PlinkArguments(const SshParameters& p, const std::string& pwfile) {
  std::vector<std::string> args = {"-P",    std::to_string(p.sshPort),
                                   "-ssh",  "-2",
                                   "-C",    "-l",
                                   p.login, "-pwfile",
                                   pwfile,  "-batch",
                                   "-N"};
  if (!p.hostKey.empty()) {
    args.push_back("-hostkey");
    args.push_back(p.hostKey);
  }
  args.push_back(p.address);
  args.push_back("-L");
  args.push_back(std::to_string(p.localPort) + ":127.0.0.1:" + std::to_string(p.telnetPort));
  return args;
}

std::string BuildSshStartScript(const std::string& templ, const std::string& login,
                                const std::string& password, const std::string& actionScript) {
  struct Fill {
    std::size_t at;
    std::size_t length;
    const std::string* value;
  };
  // Both positions are found in the untouched template, so a login that itself contains "%pass%"
  // is not filled a second time.
  std::vector<Fill> fills;
  const std::string loginMark = "%login%", passMark = "%pass%";
  if (auto at = templ.find(loginMark); at != std::string::npos)
    fills.push_back({at, loginMark.size(), &login});
  if (auto at = templ.find(passMark); at != std::string::npos)
    fills.push_back({at, passMark.size(), &password});
  // The copy loop needs the fills in ascending order. In "%login%pass%" the marks start at 0 and
  // 6, and 6 lies inside the first mark's 7 characters, so only the login is filled and "pass%"
  // stays.
  if (fills.size() == 2 && fills[1].at < fills[0].at) std::swap(fills[0], fills[1]);
  // Place-holders that overlap cannot both be filled; the first one wins.
  if (fills.size() == 2 && fills[1].at < fills[0].at + fills[0].length) fills.pop_back();

  std::string script;
  std::size_t from = 0;
  for (const Fill& f : fills) {
    script += templ.substr(from, f.at - from) + *f.value;
    from = f.at + f.length;
  }
  script += templ.substr(from) + actionScript;
  // Code page 1251 has one byte per character, so the cut cannot split one.
  if (script.size() > 255) script.resize(255);
  return script;
}

bool LoopbackPortListening(int port) {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);  // header
  char want[16];
  // The table prints ports as four hexadecimal digits: 5001 becomes ":1389".
  std::snprintf(want, sizeof want, ":%04X", port);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (state != "0A") continue;  // LISTEN
    const auto colon = local.find(':');
    if (colon == std::string::npos || local.substr(colon) != want) continue;
    const std::string host = local.substr(0, colon);
    if (host == "0100007F" || host == "00000000") return true;
  }
  return false;
}

SshTunnel::~SshTunnel() { Stop(); }

bool SshTunnel::running() { return started_ && plink_.Running(); }

void SshTunnel::Stop() {
  if (started_ && plink_.Running()) plink_.Terminate(1000);
  started_ = false;
}

SshTunnel::Outcome SshTunnel::Start(const SshParameters& p, const std::string& workingDir,
                                    std::chrono::milliseconds deadline) {
  error_.clear();
  // Looked up before the files are made, so no password is written when there is no plink.
  if (platform::ResolveProgram(kProgram).empty()) return Outcome::NotFound;

  int pwFd = -1, errFd = -1;
  const std::string pwfile = PrivateFile("morva-pw", pwFd);
  const std::string errfile = PrivateFile("morva-plink", errFd);
  // Runs on every return below, so both files go whatever the outcome. An open port means plink
  // has logged in and no longer needs the password file.
  struct Cleanup {
    std::string pw, err;
    int pwFd, errFd;
    ~Cleanup() {
      if (pwFd >= 0) ::close(pwFd);
      if (errFd >= 0) ::close(errFd);
      if (!pw.empty()) ::unlink(pw.c_str());
      if (!err.empty()) ::unlink(err.c_str());
    }
  } cleanup{pwfile, errfile, pwFd, errFd};
  if (pwfile.empty() || errfile.empty() || !WriteAll(pwFd, p.password + "\n")) {
    error_ = "не удалось создать временный файл";
    return Outcome::Ended;
  }
  ::close(pwFd);
  // Keeps Cleanup from closing the number again, which may belong to another file by then.
  cleanup.pwFd = -1;

  platform::LaunchOptions opts;
  opts.workingDir = workingDir;
  opts.noWindow = true;
  platform::LaunchResult result;
  std::vector<std::string> argv = {kProgram};
  for (auto& a : PlinkArguments(p, pwfile)) argv.push_back(std::move(a));
  plink_ = StartWithStderr(argv, opts, errFd, result);
  if (!result.started) {
    if (result.error == ENOENT) return Outcome::NotFound;
    error_ = result.message;
    return Outcome::Ended;
  }
  started_ = true;

  const auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (LoopbackPortListening(p.localPort)) return Outcome::Open;
    if (!plink_.Running()) {
      started_ = false;
      // The messages must be read before returning, because Cleanup deletes the file.
      error_ = ReadPlinkMessages(errfile);
      return Outcome::Ended;
    }
    // Checked last, so even a zero deadline looks at the port once. started_ stays true here, and
    // Stop can still end plink.
    if (std::chrono::steady_clock::now() >= until) {
      error_ = ReadPlinkMessages(errfile);
      return Outcome::TimedOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace terminal::session
