/*
 * Maps a sound number to an event name and plays it through one libcanberra context, opened in the
 * constructor and kept until destruction. If any step of the opening fails, context_ stays null
 * and play goes to the bell.
 */
#include "terminal/gui/system_sound.h"

#include <canberra.h>

namespace terminal::screen {

std::string event_sound_name(int sound) {
  switch (sound) {
    case 1: return "bell";
    case 2: return "dialog-information";
    case 3: return "dialog-warning";
    case 4: return "dialog-error";
    case 5: return "dialog-question";
    case 6: return "message";
    default: return "";
  }
}

struct SystemSounds::Context {
  ca_context* ca = nullptr;
};

SystemSounds::SystemSounds(std::function<void()> bell, const std::string& driver)
    : bell_(std::move(bell)) {
  if (driver.empty()) return;
  ca_context* ca = nullptr;
  if (ca_context_create(&ca) != CA_SUCCESS) return;
  // The one driver chosen: libcanberra does not go on to others.
  if (ca_context_set_driver(ca, driver.c_str()) != CA_SUCCESS ||
      ca_context_open(ca) != CA_SUCCESS) {
    // A context that was created but not opened must still be freed.
    ca_context_destroy(ca);
    return;
  }
  ca_context_change_props(ca, CA_PROP_APPLICATION_NAME, "Morvex", nullptr);
  context_ = new Context{ca};
}

SystemSounds::~SystemSounds() {
  if (context_) {
    ca_context_destroy(context_->ca);
    delete context_;
  }
}

bool SystemSounds::play(int sound) {
  const std::string name = event_sound_name(sound);
  // An unknown number returns before the bell, so it stays silent.
  if (name.empty()) return false;
  // Success means the sound was started; the call does not wait for its end.
  if (context_ &&
      ca_context_play(context_->ca, 0, CA_PROP_EVENT_ID, name.c_str(), nullptr) == CA_SUCCESS)
    return true;
  if (bell_) bell_();
  return false;
}

}  // namespace terminal::screen
