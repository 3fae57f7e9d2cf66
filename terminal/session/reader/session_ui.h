// What the interpreter asks of the window besides the session front end:
// the emulation menu item, system sounds, the message loop while the user
// waits for a busy host. Every call has a default that does nothing, for
// front ends without the item or the sounds.
#pragma once

namespace terminal::session {

// Sounds of host command 36.
enum class SystemSound { Beep = 1, Asterisk, Exclamation, Hand, Question, Default };

class SessionUi {
 public:
  virtual ~SessionUi() = default;
  // The menu item "Эмулировать Morva 3.14": disabled while the host keeps
  // extended mode on.
  virtual void SetEmulationItemEnabled(bool /*enabled*/) {}
  // The emulation setting: selects the version the host is told, "3.14"
  // when on, "5.4" when off.
  virtual bool EmulationOn() const { return true; }
  virtual void PlaySound(SystemSound /*sound*/) {}
  // Lets the window handle its pending events (from WaitWhileHostBusy, on
  // the window thread).
  virtual void ProcessEvents() {}
  // True once the application is ending.
  virtual bool ApplicationEnding() const { return false; }
  // The session has ended, however it ended; called on the reader thread
  // before the main window is closed, so that every output the host left
  // open is closed on the thread that used it.
  virtual void SessionEnding() {}
};

}  // namespace terminal::session
