// A private sshd for tests: its own host key and configuration in a
// temporary folder, listening on a free port of 127.0.0.1, with password
// logins for the test account "halden-test" only.
//
// The account is created on first use (as root only; see
// EnsureTestAccount); its random password is kept in a root-only file so
// that tests running in parallel agree on it.
#pragma once

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "tests/server_process.h"
#include "tests/temp_dir.h"

namespace tests {

constexpr char kTestAccount[] = "halden-test";

// Runs a command without a shell, waits, returns its exit status.
inline int RunQuiet(const std::vector<std::string>& argv, const std::string& output,
                    const std::string& stdinText = {}) {
  std::string in;
  if (!stdinText.empty()) {
    in = output + ".in";
    std::ofstream(in) << stdinText;
    ::chmod(in.c_str(), 0600);
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid;
  int status = -1;
  if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) == 0)
    ::waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&fa);
  if (!in.empty()) ::unlink(in.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes sure the test account exists with a known random password and
// returns the password; nullopt with a reason when that is not possible
// (not root, tools missing).
inline std::optional<std::string> EnsureTestAccount(std::string& reason) {
  if (::geteuid() != 0) {
    reason = "creating the test account needs root";
    return std::nullopt;
  }
  const std::string dir = "/var/lib/halden-test";
  ::mkdir(dir.c_str(), 0700);
  const int lock = ::open((dir + "/account.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    reason = "cannot lock " + dir;
    return std::nullopt;
  }
  struct Unlock {
    int fd;
    ~Unlock() { ::close(fd); }
  } unlock{lock};
  const std::string out = dir + "/last-command.out";
  if (RunQuiet({"id", kTestAccount}, out) != 0 &&
      RunQuiet({"useradd", "-M", "-s", "/usr/sbin/nologin", kTestAccount}, out) != 0) {
    reason = "useradd failed";
    return std::nullopt;
  }
  const std::string passFile = dir + "/password";
  std::string password;
  std::ifstream(passFile) >> password;
  const bool fresh = password.empty();
  if (fresh) {
    std::random_device rd;
    const char* digits = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    for (int i = 0; i < 20; ++i) password += digits[rd() % 56];
  }
  // Set every time: an account made or changed since the password was
  // stored would otherwise refuse it.
  if (RunQuiet({"chpasswd"}, out, std::string(kTestAccount) + ":" + password + "\n") != 0) {
    reason = "chpasswd failed";
    return std::nullopt;
  }
  if (fresh) {
    const std::string tmp = passFile + ".new";
    { std::ofstream(tmp) << password << "\n"; }
    ::chmod(tmp.c_str(), 0600);
    ::rename(tmp.c_str(), passFile.c_str());
  }
  return password;
}

class SshdServer {
 public:
  // Starts sshd; started() tells whether it runs, reason() why not.
  SshdServer() {
    if (::geteuid() != 0) {
      reason_ = "sshd needs root here";
      return;
    }
    if (::access("/usr/sbin/sshd", X_OK) != 0) {
      reason_ = "no /usr/sbin/sshd (openssh-server)";
      return;
    }
    ::mkdir("/run/sshd", 0755);  // privilege separation folder
    const std::string key = dir_.File("host_key");
    if (RunQuiet({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key},
                 dir_.File("keygen.out")) != 0) {
      reason_ = "ssh-keygen failed";
      return;
    }
    RunQuiet({"ssh-keygen", "-l", "-E", "sha256", "-f", key + ".pub"}, dir_.File("fingerprint"));
    std::istringstream(ReadFile(dir_.File("fingerprint"))) >> bits_ >> fingerprint_;
    for (int attempt = 0; attempt < 5 && !server_; ++attempt) {
      port_ = FreeLoopbackPort();
      const std::string config = dir_.File("sshd_config");
      std::ofstream(config) << "Port " << port_ << "\nListenAddress 127.0.0.1\nHostKey " << key
                            << "\nPidFile " << dir_.File("sshd.pid")
                            << "\nUsePAM no\nPasswordAuthentication yes\n"
                               "KbdInteractiveAuthentication no\nPubkeyAuthentication no\n"
                               "PermitRootLogin no\nAllowUsers "
                            << kTestAccount
                            << "\nAllowTcpForwarding yes\nStrictModes no\nMaxStartups 50\n";
      auto server = std::make_unique<ServerProcess>(
          std::vector<std::string>{"/usr/sbin/sshd", "-D", "-e", "-f", config},
          dir_.File("sshd.log"));
      if (server->WaitForPort(port_)) server_ = std::move(server);
    }
    if (!server_) reason_ = "sshd did not start: " + ReadFile(dir_.File("sshd.log"));
  }

  bool started() const { return server_ != nullptr; }
  const std::string& reason() const { return reason_; }
  int port() const { return port_; }
  // "SHA256:..." of the host key, as plink's -hostkey takes it.
  const std::string& fingerprint() const { return fingerprint_; }
  std::string log() const { return ReadFile(dir_.File("sshd.log")); }

 private:
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TempDir dir_;
  std::string reason_;
  int port_ = 0;
  std::string bits_, fingerprint_;
  std::unique_ptr<ServerProcess> server_;
};

}  // namespace tests
