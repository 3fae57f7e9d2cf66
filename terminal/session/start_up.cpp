/*
 * Takes the terminal from its command line to a connected transport. StartUp picks the ini file,
 * fills settings_ from it, runs the SSH path if it is configured, prepares the window and
 * connects. The SSH path replaces the server and port in settings_ with the near end of the
 * tunnel, so it has to come before the transport is given its address. When start-up cannot go on,
 * Fail closes the main window and StartUp returns false.
 */
#include "terminal/session/start_up.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/named_mutex.h"
#include "platform/paths.h"
#include "platform/probe_local_file.h"
#include "terminal/session/connect_dialog.h"
#include "terminal/session/front_end.h"
#include "terminal/session/morva_ini_check.h"

namespace terminal::session {
namespace {

constexpr std::size_t kWorkingDirMax = 255;
constexpr int kConnectPauseMs = 250;

// The start script is in code page 1251, while the dialog's fields are UTF-8.
std::string Ansi(const std::string& utf8) {
  return platform::FromUtf8(platform::CodePage::Cp1251, utf8);
}

}  // namespace

// transport_ is built from settings_, frontEnd_ and log_, so the class has to declare these before
// it.
SessionStartUp::SessionStartUp(FrontEnd& frontEnd, std::vector<std::string> args,
                               ProgramIdentity identity)
    : frontEnd_(frontEnd),
      args_(std::move(args)),
      identity_(std::move(identity)),
      transport_(settings_, frontEnd_, log_),
      sleep_([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {
  transport_.SetErrorCaption(identity_.errorCaption);
}

SessionStartUp::~SessionStartUp() {
  // The transport goes first, since on the SSH path its connection runs through the plink process
  // that the next line ends.
  transport_.Stop();
  tunnel_.Stop();
}

void SessionStartUp::SetSleep(std::function<void(int ms)> sleep) {
  // Copied here and moved only afterwards; the other way round sleep_ would be left without a
  // usable function.
  sleep_ = sleep;
  transport_.SetSleep(std::move(sleep));
}

// An empty message closes the window without a word, for cases where the error has been shown
// already or the user gave up the connect dialog.
void SessionStartUp::Fail(const std::string& message, const std::string& caption) {
  if (!message.empty()) {
    // Also for the shell the program was started from.
    std::fprintf(stderr, "%s: %s\n", identity_.name.c_str(), message.c_str());
    frontEnd_.ShowMessage(message, caption);
  }
  frontEnd_.CloseMainWindow(kCloseWithoutAsking);
}

std::string SessionStartUp::WindowTitle() const {
  std::string title;
  if (!settings_.morvaTitle.empty()) title = settings_.morvaTitle + "  ";
  return title + identity_.name + " " + identity_.version + " to " + settings_.server + ":" +
         std::to_string(settings_.port);
}

void SessionStartUp::SetWindowTitle() { frontEnd_.SetTitle(WindowTitle()); }

bool SessionStartUp::ConfirmClose(int closeMark) {
  return closeMark == kCloseWithoutAsking ||
         frontEnd_.AskYesNo("Закончить работу " + identity_.name + "?", identity_.name);
}

bool SessionStartUp::StartUp() {
  settings_.workingDir = platform::WorkingDir().substr(0, kWorkingDirMax);
  settings_.processId = static_cast<int>(::getpid());
  const std::vector<std::string> places =
      IniPlaces(args_, settings_.workingDir, platform::ConfigHome(), platform::SystemSettingsDir());
  // The order of the places is their priority: the first one the probe answers with '2' is used
  // and later ones are not looked at.
  const auto found = std::find_if(places.begin(), places.end(), [](const std::string& p) {
    return platform::ProbeLocalFile(p) == '2';
  });
  if (found == places.end()) {
    // Every path looked for, so that the user knows where to put the file.
    std::string text = transport_.SocketErrorText(kErrorNoIni);
    for (const std::string& place : places) text += "\n" + place;
    Fail(text, identity_.errorCaption);
    return false;
  }
  settings_.iniPath = *found;
  MorvaIni loaded = LoadMorvaIni(settings_.iniPath);
  if (!loaded.problem.empty()) {
    Fail(loaded.problem, identity_.errorCaption);
    return false;
  }
  const platform::IniFile ini = std::move(loaded.ini);

  // Comes before the steps below because they depend on the server type, log file and PLINK_CONN
  // it reads.
  ReadMainSettings(ini, settings_);
  if (settings_.serverType == kServerSession && !identity_.sessionServer)
    settings_.serverType = kServerTelnet;
  if (!settings_.logFile.empty()) log_.Open(settings_.logFile);

  // On false, RunSshPath has already called Fail, so nothing more is reported here.
  if (settings_.plinkConn && identity_.sshTunnel && !RunSshPath(ini)) return false;
  ReadExecString(ini, settings_);
  if (settings_.serverType == kServerDorne) settings_.dorne = ReadDorneSettings(ini);

  frontEnd_.PrepareWindow(settings_);
  frontEnd_.ApplyPrintStyle();

  // Mutex files that terminals killed earlier left behind go first.
  platform::NamedMutex::RemoveAbandoned();
  // The process id keeps the name distinct among the terminals running at the same time.
  sinhroName_ = "MM_Sinhro:" + std::to_string(settings_.processId);
  sinhro_ = std::make_unique<platform::NamedMutex>(sinhroName_);
  frontEnd_.BringToForeground();
  frontEnd_.ResetScreen();
  const bool splashShown = frontEnd_.ShowSplash(settings_);

  transport_.SetServer(settings_.server, static_cast<int>(settings_.port));
  SetWindowTitle();
  frontEnd_.ShowBanner(settings_.server);
  // The splash has made the user wait already.
  if (!settings_.noDelay && !splashShown) sleep_(kConnectPauseMs);

  if (!transport_.Connect()) {
    // Shows the message itself, which is why Fail gets an empty one.
    transport_.ReportSocketError(kErrorConnect);
    Fail("", "");
    return false;
  }
  return true;
}

bool SessionStartUp::RunSshPath(const platform::IniFile& ini) {
  settings_.plink = ReadPlinkSettings(ini);
  const PlinkSettings& plink = settings_.plink;
  ConnectDialog dialog(plink, settings_.morvaTitle);
  // Reserved before the dialog opens, and kept in a member so that the port stays reserved for the
  // rest of the session.
  localPort_ = std::make_unique<LocalPortReservation>(static_cast<int>(plink.frLocalPort));

  // The dialog is shown only when the settings leave something out; false from it ends the
  // start-up.
  if (!dialog.Complete() && !frontEnd_.ShowConnectDialog(dialog)) {
    Fail("", "");
    return false;
  }

  SshParameters p;
  p.address = dialog.fields().address;
  p.sshPort = dialog.sshPort();
  p.telnetPort = dialog.telnetPort();
  p.login = dialog.fields().login;
  p.password = dialog.fields().password;
  p.hostKey = plink.hostKey;
  p.localPort = localPort_->port();

  // The start script carries the password to the host; the traffic log
  // must not.
  const std::string pass = Ansi(p.password);
  // Both forms are registered, as a password with Cyrillic letters has different bytes in code
  // page 1251 and in UTF-8.
  log_.AddSecret(pass);
  log_.AddSecret(p.password);
  settings_.startScript =
      BuildSshStartScript(plink.execString, Ansi(p.login), pass, dialog.actionScript());

  switch (tunnel_.Start(p, settings_.workingDir)) {
    case SshTunnel::Outcome::NotFound:
      Fail("Не удалось SSH соединение: не найден файл plink.exe !", kCaptionMorvaError);
      return false;
    case SshTunnel::Outcome::Ended:
    case SshTunnel::Outcome::TimedOut:
      // The connect below fails and its message carries plink's reason.
      transport_.SetConnectFailureDetail(tunnel_.error());
      break;
    case SshTunnel::Outcome::Open: break;
  }
  // Reached after Ended and TimedOut as well, so the connect in StartUp goes to the local port and
  // is the one place that reports the failure.
  settings_.viaSsh = true;
  settings_.server = "127.0.0.1";
  settings_.port = p.localPort;
  return true;
}

}  // namespace terminal::session
