// libFuzzer target: Morva.ini through the settings reader, every section the
// terminals read. Texts come out no longer than their limits, texts for the
// user are valid UTF-8, and the lists are no longer than the file could
// describe.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "terminal/session/session_settings.h"

namespace {

// The trap ends the process, which libFuzzer records as a crash. Validity is tested first, so the
// count is taken from well-formed text only.
std::size_t Characters(const std::string& utf8) {
  if (!platform::IsValidUtf8(utf8)) __builtin_trap();
  return platform::DecodeUtf8(utf8).size();
}

// Limits bytes, for the code page 1251 texts; the UTF-8 texts need the character count below, as
// "Склад" is 5 characters but 10 bytes.
void AtMost(const std::string& text, std::size_t bytes) {
  if (text.size() > bytes) __builtin_trap();
}

void AtMostCharacters(const std::string& utf8, std::size_t characters) {
  if (Characters(utf8) > characters) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const platform::IniFile ini = platform::IniFile::Parse(text);
  terminal::session::SessionSettings s;
  terminal::session::ReadMainSettings(ini, s);
  // startScript is still empty here, since ReadMainSettings does not set it, so Exec_string is
  // really read.
  terminal::session::ReadExecString(ini, s);
  AtMost(s.server, 19);
  AtMost(s.endPageEsc, 255);
  AtMost(s.startScript, terminal::session::kStartScriptMax);
  AtMostCharacters(s.logFile, 255);
  AtMostCharacters(s.morvaTitle, 255);

  const terminal::session::DorneSettings d = terminal::session::ReadDorneSettings(ini);
  for (const std::string* nine :
       {&d.serverType, &d.version, &d.reconnectTimeout, &d.aliveTime, &d.bufferLen})
    AtMost(*nine, 9);
  for (const std::string* long254 : {&d.nameSpace, &d.password, &d.startProgram})
    AtMost(*long254, 254);

  const terminal::session::PlinkSettings p = terminal::session::ReadPlinkSettings(ini);
  for (const std::string* user : {&p.server, &p.login, &p.pass, &p.hostKey})
    AtMostCharacters(*user, 255);
  AtMost(p.execString, 255);
  // Holds the reader to its cap: ACT_COUNT may claim any number, but the list must not outgrow the
  // section's keys.
  if (p.actions.size() > ini.Keys("PLINK_ACTION").size()) __builtin_trap();
  for (const terminal::session::StartAction& a : p.actions) {
    AtMostCharacters(a.caption, 255);
    AtMost(a.script, 255);
  }
  // Only the UTF-8 check inside Characters matters here; the count is dropped.
  for (const std::string& key : ini.Keys("DRIVES")) Characters(key);
  return 0;
}
