/*
 * Builds the splash command line, runs the program for as long as the caller's wait function
 * takes, then ends it. The call blocks all that time, but a failed start returns before any
 * waiting.
 */
#include "terminal/console/splash.h"

#include <cstdlib>

#include "platform/process.h"

namespace terminal::console {

namespace {

constexpr char kSplashProgram[] = "glimmer";

// A variable set to an empty string counts as unset.
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

std::vector<std::string> splash_arguments(const std::string& mutexName,
                                          const std::string& version) {
  return {mutexName, "Telnet_для_Halden", "Соединение_с_сервером...", "Версия_" + version};
}

bool display_available() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY"); }

bool run_splash(const std::string& mutexName, const std::string& version,
                const std::function<void(int ms)>& wait) {
  std::vector<std::string> argv = splash_arguments(mutexName, version);
  // The program word must come first in the list, and splash_arguments leaves it out.
  argv.insert(argv.begin(), kSplashProgram);
  platform::LaunchOptions options;
  options.noWindow = true;  // stdin from /dev/null: the terminal stays ours
  platform::LaunchResult result;
  platform::Process splash = platform::Process::Start(argv, options, result);
  if (!result.started) return false;
  wait(kSplashMs);
  splash.Terminate();
  return true;
}

}  // namespace terminal::console
