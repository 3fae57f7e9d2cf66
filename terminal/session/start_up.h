// The terminal's start-up: finds and reads Morva.ini, sets up the SSH
// tunnel when configured, connects to the host, and keeps what the session
// needs for the whole run (settings, transport, traffic log, the mutex
// "MM_Sinhro:" + pid, the tunnel). Window steps go through the FrontEnd.
//
// Typical use by a front end, once, when its main window is first shown:
//
//   terminal::session::SessionStartUp s(frontEnd, args);
//   if (s.StartUp()) { clear the screen; start the reader on s.transport(); }
//   // else the main window has been closed with close mark 777
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "terminal/session/session_settings.h"
#include "terminal/session/ssh_tunnel.h"
#include "terminal/session/traffic_log.h"
#include "terminal/session/transport.h"

namespace platform {
class NamedMutex;
}

namespace terminal::session {

class FrontEnd;

// The program and version that the title shows, the caption of its
// configuration and socket error messages, and the connect paths the
// program offers. The console terminal ("Morva", "3.14") has neither the SSH
// tunnel nor the session server: PLINK_CONN is not looked at and server
// type 3 is taken as a Telnet host.
struct ProgramIdentity {
  std::string name = "Morvex";
  std::string version = "5.4";
  std::string errorCaption = "Morvex Error";
  bool sshTunnel = true;
  bool sessionServer = true;
};

class SessionStartUp {
 public:
  // args: the command-line arguments after the program name.
  SessionStartUp(FrontEnd& frontEnd, std::vector<std::string> args, ProgramIdentity identity = {});
  ~SessionStartUp();  // ends plink
  SessionStartUp(const SessionStartUp&) = delete;
  SessionStartUp& operator=(const SessionStartUp&) = delete;

  // Runs the start-up sequence. True when the host is connected: the caller
  // then clears the screen and starts the reader. False when the program
  // ends instead; the main window has then been closed with close mark 777
  // after the reason was shown.
  bool StartUp();

  SessionSettings& settings() { return settings_; }
  Transport& transport() { return transport_; }
  TrafficLog& trafficLog() { return log_; }
  FrontEnd& frontEnd() { return frontEnd_; }
  SshTunnel& tunnel() { return tunnel_; }

  // "[MORVA_TITLE + two blanks]Morvex 5.4 to SERVER:PORT".
  std::string WindowTitle() const;
  void SetWindowTitle();

  // The main window's close query: a close marked 777 goes ahead at once;
  // any other asks "Закончить работу Morvex?" (caption "Morvex"). True to
  // close.
  bool ConfirmClose(int closeMark);

  // "MM_Sinhro:" + pid and its mutex (created at start-up, not owned).
  const std::string& sinhroName() const { return sinhroName_; }
  platform::NamedMutex* sinhroMutex() { return sinhro_.get(); }

  // Pause before connecting (250 ms unless NO_DALAY); tests shorten it.
  void SetSleep(std::function<void(int ms)> sleep);

 private:
  bool RunSshPath(const platform::IniFile& ini);
  void Fail(const std::string& message, const std::string& caption);

  FrontEnd& frontEnd_;
  std::vector<std::string> args_;
  ProgramIdentity identity_;
  SessionSettings settings_;
  TrafficLog log_;
  Transport transport_;
  std::string sinhroName_;
  std::unique_ptr<platform::NamedMutex> sinhro_;
  std::unique_ptr<LocalPortReservation> localPort_;
  SshTunnel tunnel_;
  std::function<void(int)> sleep_;
};

}  // namespace terminal::session
