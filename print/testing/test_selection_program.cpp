// Stands in for the printer-selection program in the tests of the program
// starts. It records what it was started with and answers as told:
//   HALDEN_TEST_ARGS   file that receives one line per argument, then
//                      "held=1" when the mutex of argument 1 was held by the
//                      caller, else "held=0"
//   HALDEN_TEST_ANSWER "ok:N" (Pavane Result 1, Output_Dev N), "cancel"
//                      (Pavane Result deleted) or absent (writes nothing)
//   HALDEN_TEST_GATE   when set, the program ends only once this file exists
//                      (or its folder is gone, so no stand-in outlives a test)
// The settings store is the one VESTREL_REGISTRY names; the settings key is
// argument 3.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/named_mutex.h"
#include "platform/settings_store.h"
#include "print/style/style_layout.h"

int main(int argc, char** argv) {
  namespace st = print::style;
  const char* argsFile = std::getenv("HALDEN_TEST_ARGS");
  const char* answer = std::getenv("HALDEN_TEST_ANSWER");
  const char* gate = std::getenv("HALDEN_TEST_GATE");
  if (argsFile) {
    std::ofstream out(std::string(argsFile) + ".tmp");
    for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    out << "held=" << (argc > 1 && platform::NamedMutex::IsHeld(argv[1]) ? 1 : 0) << '\n';
    out.close();
    std::rename((std::string(argsFile) + ".tmp").c_str(), argsFile);
  }
  if (gate) {
    const std::string folder = std::string(gate).substr(0, std::string(gate).rfind('/') + 1);
    while (access(gate, F_OK) != 0 && access(folder.c_str(), F_OK) == 0) usleep(2000);
  }
  if (answer && argc > 3) {
    platform::SettingsStore store;
    platform::RegIni ini(store, st::SettingsKeyFromArgument(argv[3]));
    const std::string a = answer;
    if (a.rfind("ok:", 0) == 0) {
      ini.WriteInteger(st::kPavaneResult, "", 1);
      ini.WriteInteger(st::kOutputDev, "", std::atol(a.c_str() + 3));
    } else if (a == "cancel") {
      ini.EraseSection(st::kPavaneResult);
    }
  }
  return 0;
}
