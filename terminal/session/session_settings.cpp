/*
 * Finds the INI file's candidate paths and turns a parsed file into plain settings structs. The
 * path functions only build strings and do not look at the disk. Each reader takes an already
 * parsed file and passes a default for every key, so an absent key still yields a value. ReadAnsi
 * serves texts kept as code page 1251 bytes and ReadString those kept as UTF-8, so swapping them
 * changes both the encoding and what the limit counts.
 */
#include "terminal/session/session_settings.h"

#include <algorithm>

#include "platform/ini_file.h"

namespace terminal::session {
namespace {

constexpr char kMain[] = "main";
constexpr std::size_t kText255 = 255;

// Any non-zero number counts as on, so 2 or -1 works like 1.
bool Flag(const platform::IniFile& ini, std::string_view section, std::string_view key, long def) {
  return ini.ReadInteger(section, key, def) != 0;
}

}  // namespace

// Built on the first call and shared by all callers, so the returned reference stays valid after
// the call.
const std::vector<StartAction>& BuiltInStartActions() {
  static const std::vector<StartAction> actions = {
      {"Менеджер настроек", "~wd ^%xa`"},
      {"Менеджер данных", "~wd ^%xn`"},
      {"Редактор программ", "~wd Lkd^%iMC(\"def_user\")`"},
  };
  return actions;
}

// Only the first argument counts. "Other.ini" lands in workingDir, while "conf\Morva.ini" becomes
// "conf/Morva.ini" and stays relative to the process's current directory, not to workingDir.
std::string ResolveIniPath(const std::vector<std::string>& args, const std::string& workingDir) {
  if (args.empty()) return workingDir + "/Morva.ini";
  std::string arg = args.front();
  if (arg.find_first_of("/\\") != std::string::npos) {
    for (char& c : arg)
      if (c == '\\') c = '/';
    return arg;
  }
  return workingDir + "/" + arg;
}

std::vector<std::string> IniPlaces(const std::vector<std::string>& args,
                                   const std::string& workingDir, const std::string& configHome,
                                   const std::string& systemDir) {
  std::vector<std::string> places{ResolveIniPath(args, workingDir)};
  // A named file has no fallback, so a mistyped argument does not quietly load another
  // configuration.
  if (args.empty()) {
    places.push_back(configHome + "/halden/Morva.ini");
    places.push_back(systemDir + "Morva.ini");
  }
  return places;
}

// Assigns each field it reads, replacing what s held before. The defaults here repeat the member
// initialisers of SessionSettings; change both together.
void ReadMainSettings(const platform::IniFile& ini, SessionSettings& s) {
  s.showPicture = Flag(ini, kMain, "SHOW_PICTURE", 1);
  s.noDelay = Flag(ini, kMain, "NO_DALAY", 0);
  s.restorePos = Flag(ini, kMain, "RESTORE_POS", 1);
  s.savePos = Flag(ini, kMain, "SAVE_POS", 1);
  s.startWindowStay = ini.ReadInteger(kMain, "START_WINDOW_STAY", 0);
  s.serverType = static_cast<int>(ini.ReadInteger(kMain, "SERVER_TYPE", kServerTelnet));
  s.reconnectTimeout = ini.ReadInteger(kMain, "RECONNECT_TIMEOUT", 100);
  s.port = ini.ReadInteger(kMain, "PORT", 23);
  s.server = ini.ReadAnsi(kMain, "SERVER", "", 19);
  // "12" stands in only for an absent key; a key present with no text gives an empty string.
  s.endPageEsc = ini.ReadAnsi(kMain, "END_PAGE_ESC", "12", kText255);
  s.logFile = ini.ReadString(kMain, "LOG_FILE", "", kText255);
  s.kolTr = ini.ReadInteger(kMain, "KOL_TR", 0);
  s.showSocketError = Flag(ini, kMain, "SHOW_SOCKET_ERROR", 0);
  s.showScript = Flag(ini, kMain, "SHOW_SCRIPT", 0);
  s.closeHaldenAfterExec = Flag(ini, kMain, "CLOSE_HALDEN_AFTER_EXEC", 1);
  s.plinkConn = Flag(ini, kMain, "PLINK_CONN", 0);
  s.emulMorva = ini.ReadInteger(kMain, "EMUL_MORVA", 0);
  s.morvaTitle = ini.ReadString(kMain, "MORVA_TITLE", "", kText255);
  s.screenWidth = ini.ReadInteger(kMain, "SCREEN_WIDTH", 0);
  s.screenHeight = ini.ReadInteger(kMain, "SCREEN_HEIGHT", 0);

  constexpr char kDop[] = "DOP_PARS";
  s.translatePrev = Flag(ini, kDop, "TRANSLATE_PREV", 0);
  s.printWin98 = Flag(ini, kDop, "PRINT_WIN98", 0);
  s.readKeyNt = ini.ReadInteger(kDop, "READ_KEY_NT", 0);
  s.inCodePage = ini.ReadInteger(kDop, "IN_CODE_PAGE", 0);
  s.outCodePage = ini.ReadInteger(kDop, "OUT_CODE_PAGE", 0);
}

void ReadExecString(const platform::IniFile& ini, SessionSettings& s) {
  // A script that is already set wins, so this must run after whatever else may fill startScript.
  // "MAIN" and "main" name the same section, as section names match in any letter case.
  if (s.startScript.empty())
    s.startScript = ini.ReadAnsi("MAIN", "Exec_string", "", kStartScriptMax);
}

// Numbers stay text here, cut to the field's byte limit: "1234567890AB" becomes "123456789".
DorneSettings ReadDorneSettings(const platform::IniFile& ini) {
  constexpr char kDorne[] = "DORNE";
  DorneSettings d;
  d.serverType = ini.ReadAnsi(kDorne, "SERVER_TYPE", "", 9);
  d.version = ini.ReadAnsi(kDorne, "VERSION", "", 9);
  d.nameSpace = ini.ReadAnsi(kDorne, "NAMESPACE", "", 254);
  d.password = ini.ReadAnsi(kDorne, "PASSWORD", "", 254);
  d.reconnectTimeout = ini.ReadAnsi(kDorne, "RECONNECT_TIMEOUT", "", 9);
  d.aliveTime = ini.ReadAnsi(kDorne, "ALIVE_TIME", "", 9);
  d.startProgram = ini.ReadAnsi(kDorne, "START_PROGRAM", "", 254);
  d.bufferLen = ini.ReadAnsi(kDorne, "BUFFERLEN", "", 9);
  return d;
}

PlinkSettings ReadPlinkSettings(const platform::IniFile& ini) {
  constexpr char kPlink[] = "PLINK";
  PlinkSettings p;
  p.server = ini.ReadString(kPlink, "SERVER", "", kText255);
  p.port = ini.ReadInteger(kPlink, "PORT", 0);
  p.telnetPort = ini.ReadInteger(kPlink, "TELNET_PORT", 0);
  p.execString = ini.ReadAnsi(kPlink, "Exec_string", "", kText255);
  p.login = ini.ReadString(kPlink, "login", "", kText255);
  p.pass = ini.ReadString(kPlink, "pass", "", kText255);
  p.frLocalPort = ini.ReadInteger(kPlink, "FR_LOCAL_PORT", 5001);
  p.defActs = Flag(ini, kPlink, "DEF_ACTS", 1);
  p.hostKey = ini.ReadString(kPlink, "HOSTKEY", "", kText255);

  constexpr char kActions[] = "PLINK_ACTION";
  // A count beyond the keys the section holds cannot name more actions.
  const long count = std::min<long>(ini.ReadInteger(kActions, "ACT_COUNT", 0),
                                    static_cast<long>(ini.Keys(kActions).size()));
  for (long i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    // A number without keys still adds an entry with empty texts, so action i stays at actions[i -
    // 1] and ACT_DEF keeps its meaning.
    p.actions.push_back({ini.ReadString(kActions, "ACTN" + n, "", kText255),
                         ini.ReadAnsi(kActions, "ACT" + n, "", kText255)});
  }
  p.actDef = ini.ReadInteger(kActions, "ACT_DEF", 0);
  return p;
}

}  // namespace terminal::session
