// The SSH tunnel in front of the host: a local forwarding port reserved
// among the terminals of this machine, and plink forwarding it to the host's
// Telnet port.
//
// The password never appears on plink's command line: it goes to a file only
// the user can read, passed with -pwfile and deleted as soon as the tunnel is
// up or plink has ended. plink runs with -batch, so it never waits for an
// answer nobody can give, and checks the server's host key: against the
// HOSTKEY setting when there is one, else against its own cache of known
// keys; an unknown or different key ends plink with its reason.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/named_mutex.h"
#include "platform/process.h"

namespace terminal::session {

// A local port reserved with the mutex "MORVA_PLINK_LP_" + port, held for the
// reservation's life.
class LocalPortReservation {
 public:
  static constexpr int kTries = 9;
  static constexpr int kWaitMs = 10;

  // Tries up to nine ports from firstPort: a port whose mutex is obtained
  // (or abandoned) and that can be bound on 127.0.0.1 is taken; one whose
  // mutex another terminal holds, or that another program has bound, moves
  // on to the next port; any other outcome tries the same port again. After
  // nine tries the port reached is used without a mutex.
  explicit LocalPortReservation(int firstPort);

  int port() const { return port_; }
  bool held() const { return mutex_ != nullptr; }

  static std::string MutexName(int port) { return "MORVA_PLINK_LP_" + std::to_string(port); }

 private:
  int port_;
  std::unique_ptr<platform::NamedMutex> mutex_;
};

struct SshParameters {
  std::string address;  // SSH server
  int sshPort = 22;
  int telnetPort = 23;   // host's Telnet port at the far end
  std::string login;     // UTF-8
  std::string password;  // UTF-8
  std::string hostKey;   // expected host key ("SHA256:..."), empty: plink's cache
  int localPort = 0;
};

// plink's arguments (without the program word); pwfile is the password file.
std::vector<std::string> PlinkArguments(const SshParameters& p, const std::string& pwfile);

// The start script of the SSH path: the template with its first "%login%"
// and first "%pass%" replaced (in whichever order they stand; a missing
// place-holder is simply not filled), then the chosen action's script; cut
// to 255 bytes. All texts in code page 1251.
std::string BuildSshStartScript(const std::string& templ, const std::string& login,
                                const std::string& password, const std::string& actionScript);

class SshTunnel {
 public:
  static constexpr char kProgram[] = "plink.exe";
  // How long the tunnel may take to open its local port.
  static constexpr std::chrono::seconds kOpenDeadline{20};

  enum class Outcome {
    Open,      // the local port accepts connections through the tunnel
    NotFound,  // no plink program
    Ended,     // plink ended before the port opened (see error())
    TimedOut,  // the port did not open in time; plink keeps running
  };

  SshTunnel() = default;
  ~SshTunnel();  // ends plink
  SshTunnel(const SshTunnel&) = delete;
  SshTunnel& operator=(const SshTunnel&) = delete;

  Outcome Start(const SshParameters& p, const std::string& workingDir,
                std::chrono::milliseconds deadline = kOpenDeadline);
  // plink's own words when it ended early.
  const std::string& error() const { return error_; }
  bool running();
  pid_t pid() const { return started_ ? plink_.pid() : -1; }
  void Stop();

 private:
  platform::Process plink_;
  bool started_ = false;
  std::string error_;
};

// Whether a socket listens on 127.0.0.1:port (read from the kernel's table,
// so nothing connects through the tunnel to find out).
bool LoopbackPortListening(int port);

}  // namespace terminal::session
