// Which libcanberra driver the terminal's sounds use, chosen once at start:
// libcanberra left to itself tries ALSA even where no sound card exists and
// then fills standard error with ALSA's complaints at every sound.
#pragma once

#include <string>

namespace terminal::screen {

// Where a sound server or a sound card would show itself.
struct SoundPlaces {
  bool pulseServerSet = false;  // PULSE_SERVER names a server
  std::string pulseSocket;      // the PulseAudio (or PipeWire-Pulse) socket
  std::string soundDevices;     // the folder of ALSA devices (/dev/snd)
};

// "pulse" when a Pulse server is reachable, "alsa" when a playback device
// exists, "" when there is neither (no libcanberra; the display's bell).
std::string choose_sound_driver(const SoundPlaces& places);

// The places of this process: PULSE_SERVER, $PULSE_RUNTIME_PATH/native or
// $XDG_RUNTIME_DIR/pulse/native, /dev/snd.
SoundPlaces system_sound_places();

}  // namespace terminal::screen
