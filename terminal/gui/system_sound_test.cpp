// System sounds: the driver chosen from what the machine offers, and no
// sound library complaints on standard error where there is nothing to
// play on.
#include "terminal/gui/system_sound.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "terminal/gui/sound_driver.h"
#include "tests/stderr_capture.h"
#include "tests/temp_dir.h"

namespace terminal::screen {
namespace {

// A listening Unix socket at `path`, as a sound server has.
int ListenAt(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(SoundDriver, ChosenByWhatTheMachineOffers) {
  tests::TempDir dir;
  const std::string pulse = dir.File("native"), plain = dir.File("plain");
  const int server = ListenAt(pulse);
  ASSERT_GE(server, 0);
  std::ofstream(plain) << "";
  const std::string cards = dir.File("snd"), noPlayback = dir.File("snd-capture");
  std::filesystem::create_directories(cards);
  std::filesystem::create_directories(noPlayback);
  std::ofstream(cards + "/pcmC0D0p") << "";
  std::ofstream(noPlayback + "/pcmC0D0c") << "";
  std::ofstream(noPlayback + "/controlC0") << "";
  struct Case {
    SoundPlaces places;
    std::string driver;
  } cases[] = {
      {{false, pulse, cards}, "pulse"},
      {{true, "", ""}, "pulse"},
      {{false, plain, cards}, "alsa"},  // a file that is no socket
      {{false, dir.File("none"), cards}, "alsa"},
      {{false, dir.File("none"), noPlayback}, ""},
      {{false, "", dir.File("none")}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(choose_sound_driver(c.places), c.driver)
        << c.places.pulseSocket << " " << c.places.soundDevices;
  ::close(server);
}

TEST(SystemSounds, WithoutADeviceTheBellRingsAndNothingIsPrinted) {
  tests::TempDir dir;
  tests::StderrCapture err;
  int rang = 0;
  {
    SystemSounds sounds([&] { ++rang; },
                        choose_sound_driver({false, dir.File("none"), dir.File("none")}));
    EXPECT_FALSE(sounds.play(1));
    EXPECT_FALSE(sounds.play(3));
    EXPECT_FALSE(sounds.play(99));  // no such sound: nothing at all
  }
  EXPECT_EQ(err.Text(), "");
  EXPECT_EQ(rang, 2);
}

}  // namespace
}  // namespace terminal::screen
