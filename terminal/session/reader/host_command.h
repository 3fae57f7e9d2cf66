// What a host command's handler works with while it runs on the reader
// thread: the host's bytes after the code byte, replies, the screen, the
// session state and settings, the front end, the window thread and the end
// of the session. The reader implements it; tests drive handlers through a
// scripted implementation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace terminal::screen {
class ScreenModel;
}

namespace terminal::session {

class FrontEnd;
class SessionUi;
struct SessionSettings;
struct SessionState;

// The work buffer's size: the longest text argument a command can take.
inline constexpr std::size_t kCommandTextMax = 32096;

class HostCommand {
 public:
  virtual ~HostCommand() = default;

  // The next byte of the host stream; blocks for the host. A failed receive
  // ends the session.
  virtual std::uint8_t ReadByte() = 0;
  // A text argument: bytes up to the first byte in `terminators`, which is
  // read and not kept. Longer texts are cut at maxLength; the rest up to the
  // terminator is read and dropped. Returns the terminator.
  virtual std::uint8_t ReadText(std::string_view terminators, std::string& text,
                                std::size_t maxLength = kCommandTextMax) = 0;
  // A status or value reply: the bytes and ESC.
  virtual void Reply(std::string_view bytes) = 0;
  // Sends bytes as they are (escaped for the wire in extended mode); a
  // failure ends the session. False on failure.
  virtual bool SendToHost(std::string_view bytes) = 0;
  // Ends the session without a message; does not return.
  [[noreturn]] virtual void EndSessionSilently() = 0;

  // Runs a call on the window thread and waits for it; screen_lock is free
  // meanwhile, so the call may take it.
  virtual void RunOnWindowThread(const std::function<void()>& call) = 0;
  // EndScrOut through the window thread.
  virtual void FlushScreen() = 0;

  virtual terminal::screen::ScreenModel& screen() = 0;
  virtual SessionState& state() = 0;
  virtual SessionSettings& settings() = 0;
  virtual FrontEnd& frontEnd() = 0;
  virtual SessionUi& ui() = 0;
};

}  // namespace terminal::session
