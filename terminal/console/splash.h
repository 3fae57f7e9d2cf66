// The splash picture program while the console terminal connects: started
// with the name of the mutex the terminal holds for its whole run and its
// three lines (blanks written as '_'), shown for a few seconds and ended.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace terminal::console {

inline constexpr int kSplashMs = 4000;

// The command line after the program word.
std::vector<std::string> splash_arguments(const std::string& mutexName, const std::string& version);

// Whether a graphical display is there for the programs with windows.
bool display_available();

// Starts the splash program (found beside the running executable, then on
// PATH), lets `wait` pass the time (it returns early when the program is
// ending), then ends it. False when it could not be started.
bool run_splash(const std::string& mutexName, const std::string& version,
                const std::function<void(int ms)>& wait);

}  // namespace terminal::console
