// System sounds of host command 36 as freedesktop event sounds (through
// libcanberra); where no sound can be played, the display's bell.
#pragma once

#include <functional>
#include <string>

namespace terminal::screen {

// The event sound name for a sound number: 1 simple beep, 2 asterisk,
// 3 exclamation, 4 hand, 5 question, 6 default; "" for other numbers.
std::string event_sound_name(int sound);

class SystemSounds {
 public:
  // `bell` rings when a sound cannot be played. `driver` is the
  // libcanberra driver (sound_driver.h); "" plays no sounds, only the bell.
  SystemSounds(std::function<void()> bell, const std::string& driver);
  ~SystemSounds();
  SystemSounds(const SystemSounds&) = delete;
  SystemSounds& operator=(const SystemSounds&) = delete;

  // Plays the sound; false when the bell rang instead or nothing was due.
  bool play(int sound);

 private:
  struct Context;
  Context* context_ = nullptr;
  std::function<void()> bell_;
};

}  // namespace terminal::screen
