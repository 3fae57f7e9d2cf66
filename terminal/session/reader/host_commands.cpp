// The screen, cursor, sound, query, busy and session commands of the host.
#include <string>

#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "terminal/screen/screen_model.h"
#include "terminal/session/reader/command_table.h"
#include "terminal/session/reader/host_command.h"
#include "terminal/session/reader/session_state.h"
#include "terminal/session/reader/session_ui.h"
#include "terminal/session/session_settings.h"

namespace terminal::session {
namespace {

using terminal::screen::ScreenModel;
constexpr CommandMode kAlways = CommandMode::Always;
constexpr CommandMode kExt = CommandMode::ExtendedOnly;

// In bytes. ReadText cuts a longer section or key here and still reads on to its terminator, so
// the stream stays in step.
constexpr std::size_t kIniTextMax = 255;

// A local text for the host: the terminal has always sent its paths as
// Windows (1251) text.
std::string ToHostText(const std::string& utf8) {
  return platform::FromUtf8(platform::CodePage::Cp1251, utf8);
}

// Commands 28 and 29: x1, y1, x2, y2 (1-based, inclusive), attribute, count.
void Scroll(HostCommand& t, bool down) {
  int v[6];
  // All six bytes are taken in wire order before anything is scrolled.
  for (int& b : v) b = t.ReadByte();
  // For the region 1,5,80,20 the columns passed are 0 to 79. Scrolling down passes rows 4 to 18,
  // scrolling up rows 5 to 19, out of the region's zero-based rows 4 to 19.
  const int x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3];
  const auto attr = std::uint16_t(v[4]);
  const int count = v[5];
  if (down)
    // The rows passed end one row above the region's bottom.
    t.screen().roll_down_screen(x1 - 1, y1 - 1, x2 - 1, y2 - 2, attr, count);
  else
    // The rows passed start one row below the region's top.
    t.screen().roll_up_screen(x1 - 1, y1, x2 - 1, y2 - 1, attr, count);
}

void ConfigurationQuery(HostCommand& t) {
  std::string section, key;
  t.ReadText(std::string_view("\x01", 1), section, kIniTextMax);
  // The length is given because a string_view made from "\0" alone would be empty, and then no
  // byte could end the key.
  t.ReadText(std::string_view("\0", 1), key, kIniTextMax);
  const platform::IniFile ini = platform::IniFile::Load(t.settings().iniPath);
  // The host sends both names as 1251 text, while the lookup takes UTF-8.
  t.Reply(ini.ReadAnsi(platform::ToUtf8(platform::CodePage::Cp1251, section),
                       platform::ToUtf8(platform::CodePage::Cp1251, key), "", kIniTextMax));
}

}  // namespace

void RegisterHostCommands(CommandTable& commands) {
  // These commands touch only the screen and the session state, read their
  // arguments and reply: they run within the reader's hold of screen_lock.
  struct {
    // This local type hides the table's own Register so that each registration below gets
    // KeepScreen. A handler that does not meet the conditions of KeepScreen has to be registered
    // through commands instead.
    CommandTable& t;
    void Register(std::uint8_t code, CommandMode mode, CommandHandler handler) {
      t.Register(code, mode, std::move(handler), CommandLocking::KeepScreen);
    }
  } table{commands};
  // Has to work outside extended mode, since it is what switches that mode on; command 34 switches
  // it off again.
  table.Register(1, kAlways, [](HostCommand& t) {
    t.state().extended_mode.store(true);
    t.state().mouse_report_mode.store(0);
    t.ui().SetEmulationItemEnabled(false);
  });
  table.Register(2, kExt, [](HostCommand& t) {
    ScreenModel& s = t.screen();
    s.clear_screen(s.screen_rows() - 1, s.current_attr());
  });
  table.Register(3, kExt, [](HostCommand& t) {
    ScreenModel& s = t.screen();
    int x = 0, y = 0;
    s.get_xy_cur(x, y);
    // Blanks the row from the cursor's own cell to the last column: with the cursor in column 10
    // of 80, columns 10 to 79.
    s.paint_sim_screen(x, y, s.screen_cols() - 1, y, s.current_attr(), ' ');
  });
  table.Register(4, kExt, [](HostCommand& t) { t.screen().set_current_attr(t.ReadByte()); });
  table.Register(7, kExt, [](HostCommand& t) {
    // The bytes are read in separate statements because C++ does not fix the order in which call
    // arguments are evaluated; two reads inside the call could swap column and row.
    const int column = t.ReadByte();
    const int row = t.ReadByte();
    t.screen().goto_xy_cur(column - 1, row - 1);
  });
  table.Register(8, kExt, [](HostCommand& t) { t.screen().hide_cursor(); });
  table.Register(9, kExt, [](HostCommand& t) { t.screen().show_cursor(1); });
  table.Register(10, kExt, [](HostCommand& t) { t.screen().show_cursor(80); });
  table.Register(11, kExt, [](HostCommand& t) { t.screen().show_cursor(50); });
  table.Register(28, kExt, [](HostCommand& t) { Scroll(t, false); });
  table.Register(29, kExt, [](HostCommand& t) { Scroll(t, true); });
  table.Register(34, kExt, [](HostCommand& t) {
    t.state().extended_mode.store(false);
    t.ui().SetEmulationItemEnabled(true);
    // Execute clears this setting when there is no start script, so the session closes here only
    // after one has run. The call does not return.
    if (t.settings().closeHaldenAfterExec) t.EndSessionSilently();
  });
  table.Register(36, kExt, [](HostCommand& t) {
    const int sound = t.ReadByte();
    // The argument is consumed even when it names no sound, so it is not printed as text. The
    // range is checked before the cast.
    if (sound >= 1 && sound <= 6) t.ui().PlaySound(SystemSound(sound));
  });
  // Codes 49 and 54 do nothing but must stay registered: without a handler Dispatch would take the
  // byte again as stream data, and 49 and 54 are the characters '1' and '6'.
  table.Register(49, kAlways, [](HostCommand&) {});
  table.Register(54, kAlways, [](HostCommand&) {});
  table.Register(50, kExt, [](HostCommand& t) {
    // The reply goes out while BusyLock is held, so that no user event
    // slips in between.
    std::lock_guard<std::mutex> g(t.state().BusyLock);
    // Set before the reply, so the busy state already holds when the host reads it. If sending
    // fails, Reply throws and the guard still frees the lock.
    t.state().host_busy_ = true;
    t.Reply("999");
  });
  table.Register(51, kExt, [](HostCommand& t) { t.state().SetHostBusy(false); });
  table.Register(56, kAlways, [](HostCommand& t) { t.Reply("998"); });
  table.Register(57, kAlways, [](HostCommand& t) {
    // The argument is the character '1' (byte 49), not the value 1; any other byte is read and
    // ignored.
    if (t.ReadByte() == '1') t.EndSessionSilently();
  });
  table.Register(61, kExt, [](HostCommand& t) {
    t.Reply(std::to_string(t.screen().screen_cols()) + "," +
            std::to_string(t.screen().screen_rows()));
  });
  table.Register(62, kExt, [](HostCommand& t) { t.Reply(t.ui().EmulationOn() ? "3.14" : "5.4"); });
  // The byte is stored as a number, so 0 has the same effect as command 64.
  table.Register(63, kExt, [](HostCommand& t) { t.state().mouse_report_mode.store(t.ReadByte()); });
  table.Register(64, kExt, [](HostCommand& t) { t.state().mouse_report_mode.store(0); });
  table.Register(70, kExt, [](HostCommand& t) { t.Reply(ToHostText(t.settings().workingDir)); });
  table.Register(71, kExt, ConfigurationQuery);
  table.Register(72, kExt, [](HostCommand& t) { t.Reply(ToHostText(platform::TempDir())); });
  // While this is set, NextBlock no longer announces screen changes before it waits for the host,
  // so they gather until command 104.
  table.Register(103, kExt, [](HostCommand& t) { t.state().DisplayFrozen.store(true); });
  table.Register(104, kExt, [](HostCommand& t) {
    // Without a freeze in force there is nothing to catch up on, and the window thread is not
    // bothered.
    if (!t.state().DisplayFrozen.load()) return;
    t.FlushScreen();
    t.state().DisplayFrozen.store(false);
  });
  table.Register(105, kAlways, [](HostCommand& t) {
    // PointerShapeOf maps the byte to a shape number: '2' gives -2, and '5' gives -22, the same as
    // 'F'.
    t.state().default_pointer_shape.store(PointerShapeOf(t.ReadByte()));
  });
  table.Register(106, kAlways,
                 [](HostCommand& t) { t.state().utf8_mode.store(t.ReadByte() == '1'); });
}

}  // namespace terminal::session
