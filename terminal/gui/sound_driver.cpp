/*
 * Picks the first driver whose device or server can be found, Pulse before ALSA. The environment
 * is read separately from the choice, which tests only the places it is given and so also works on
 * made-up folders.
 */
#include "terminal/gui/sound_driver.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace terminal::screen {
namespace {

bool IsSocket(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// ALSA names playback devices pcmC<card>D<device>p.
bool HasPlaybackDevice(const std::string& dir) {
  std::error_code ec;
  // With `ec` a missing folder gives an empty loop, not an exception.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    // pcmC0D0p matches; pcmC0D0c (capture) and controlC0 do not.
    if (name.rfind("pcmC", 0) == 0 && !name.empty() && name.back() == 'p') return true;
  }
  return false;
}

}  // namespace

std::string choose_sound_driver(const SoundPlaces& places) {
  if (places.pulseServerSet || IsSocket(places.pulseSocket)) return "pulse";
  if (HasPlaybackDevice(places.soundDevices)) return "alsa";
  return "";
}

SoundPlaces system_sound_places() {
  SoundPlaces places;
  const char* server = std::getenv("PULSE_SERVER");
  places.pulseServerSet = server && *server;
  // A variable that is set but empty counts as unset. XDG_RUNTIME_DIR=/run/user/1000 gives
  // /run/user/1000/pulse/native.
  if (const char* runtime = std::getenv("PULSE_RUNTIME_PATH"); runtime && *runtime)
    places.pulseSocket = std::string(runtime) + "/native";
  else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg)
    places.pulseSocket = std::string(xdg) + "/pulse/native";
  places.soundDevices = "/dev/snd";
  return places;
}

}  // namespace terminal::screen
