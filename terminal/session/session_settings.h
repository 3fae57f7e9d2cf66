// The session values read once at start-up from Morva.ini, and the rules
// for finding and reading that file.
//
// Texts that travel to the host or a server (Dorne values, the start script)
// are kept as the code page 1251 bytes the terminal has always sent; texts
// for the user (title prefix, paths) are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class IniFile;
}

namespace terminal::session {

// SERVER_TYPE values. Any other value connects like Telnet.
constexpr int kServerTelnet = 1;
constexpr int kServerDorne = 2;
constexpr int kServerSession = 3;

// True for the two server types that resume a broken connection.
inline bool IsResumingServer(int serverType) {
  return serverType == kServerDorne || serverType == kServerSession;
}

// Section DORNE: every value is sent in the login request.
struct DorneSettings {
  std::string serverType;        // 9 bytes
  std::string version;           // 9
  std::string nameSpace;         // 254
  std::string password;          // 254
  std::string reconnectTimeout;  // 9
  std::string aliveTime;         // 9
  std::string startProgram;      // 254
  std::string bufferLen;         // 9
};

// One start action offered by the connect dialog on the SSH path.
struct StartAction {
  std::string caption;  // UTF-8
  std::string script;   // start-script text, code page 1251
};

// The three built-in start actions, in their order.
const std::vector<StartAction>& BuiltInStartActions();

// Sections PLINK and PLINK_ACTION.
struct PlinkSettings {
  std::string server;                // address of the SSH server
  long port = 0;                     // SSH port; 0: ask
  long telnetPort = 0;               // host's Telnet port behind the tunnel; 0: ask
  std::string execString;            // start-script template with %login% and %pass% (1251)
  std::string login;                 // UTF-8
  std::string pass;                  // UTF-8
  long frLocalPort = 5001;           // first local forwarding port tried
  bool defActs = true;               // offer the built-in start actions
  std::string hostKey;               // HOSTKEY: expected host key fingerprint for plink
  std::vector<StartAction> actions;  // ACTN<i>/ACT<i>, i = 1..ACT_COUNT
  long actDef = 0;                   // the i whose action is preselected
};

struct SessionSettings {
  // Where things are.
  std::string iniPath;
  std::string workingDir;  // at most 255 characters
  int processId = 0;
  // The raw-printing variant for Windows 9x printer drivers never applies
  // on this system.
  bool windows9x = false;

  // Section main, in the order it is read.
  bool showPicture = true;
  bool noDelay = false;  // NO_DALAY
  bool restorePos = true;
  bool savePos = true;
  long startWindowStay = 0;
  int serverType = kServerTelnet;
  long reconnectTimeout = 100;  // seconds
  long port = 23;
  std::string server;      // dotted IPv4 text, 19 characters
  std::string endPageEsc;  // as written, 255 characters; the print channel
                           // makes its page-eject bytes from it
  std::string logFile;     // 255 characters; empty: no traffic log
  long kolTr = 0;
  bool showSocketError = false;
  bool showScript = false;
  bool closeHaldenAfterExec = true;
  bool plinkConn = false;
  long emulMorva = 0;
  std::string morvaTitle;  // UTF-8, 255 characters
  long screenWidth = 0;    // console terminal: screen buffer size, 0: as it is
  long screenHeight = 0;

  // Section DOP_PARS.
  bool translatePrev = false;
  bool printWin98 = false;
  long readKeyNt = 0;
  long inCodePage = 0;
  long outCodePage = 0;

  // Start script (1251 bytes, at most 255): from the SSH path, else from
  // Exec_string of section main.
  std::string startScript;

  // Section DORNE, read only for server type 2.
  DorneSettings dorne;
  // Sections PLINK/PLINK_ACTION, read only when plinkConn is on.
  PlinkSettings plink;

  // Set on the SSH path: the connect goes to 127.0.0.1 and the local port,
  // and messages leave out the server text.
  bool viaSsh = false;
};

// Windows INI text cut rules: the largest number of bytes kept.
constexpr std::size_t kStartScriptMax = 255;

// The INI path rule: no argument gives workingDir + "/Morva.ini"; an
// argument holding '/' or '\' is the path itself (backslashes become '/');
// otherwise workingDir + "/" + argument.
std::string ResolveIniPath(const std::vector<std::string>& args, const std::string& workingDir);

// The places looked in for Morva.ini, in this order; the first that holds
// the file is read. With an argument, the one path of ResolveIniPath. Without
// one, ResolveIniPath's workingDir + "/Morva.ini", then the user's
// configHome + "/halden/Morva.ini", then the installation's systemDir +
// "Morva.ini" (systemDir ends with '/').
std::vector<std::string> IniPlaces(const std::vector<std::string>& args,
                                   const std::string& workingDir, const std::string& configHome,
                                   const std::string& systemDir);

// Reads section main, then DOP_PARS.
void ReadMainSettings(const platform::IniFile& ini, SessionSettings& s);
// Reads Exec_string of section main into the start script when it is empty.
void ReadExecString(const platform::IniFile& ini, SessionSettings& s);
// Section DORNE.
DorneSettings ReadDorneSettings(const platform::IniFile& ini);
// Sections PLINK and PLINK_ACTION.
PlinkSettings ReadPlinkSettings(const platform::IniFile& ini);

}  // namespace terminal::session
