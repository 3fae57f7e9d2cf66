#include "terminal/session/reader/picture_commands.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <mutex>

#include "terminal/screen/screen_model.h"
#include "terminal/session/reader/cell_transfer.h"
#include "terminal/session/reader/command_table.h"
#include "terminal/session/reader/host_command.h"
#include "terminal/session/reader/session_state.h"

namespace terminal::session {
namespace {

constexpr std::string_view kHash("#", 1);
constexpr std::string_view kNul("\0", 1);
constexpr std::string_view kGroupEnd("\x01", 1);

int ValueOr(const HostNumber& n, int otherwise) { return n.present ? n.value : otherwise; }

// The picture's bytes, `count` of them; a count beyond the limit is no
// picture the host can mean, so the session ends before anything is
// allocated for it.
std::vector<std::uint8_t> ReadPictureBytes(HostCommand& t, const HostNumber& count) {
  const std::int64_t n = std::max<std::int64_t>(ValueOr(count, 0), 0);
  if (n > kPictureBytesMax) {
    std::cerr << "Ошибка протокола: картинка в " << n << " байт больше предела в "
              << kPictureBytesMax << " байт; сеанс завершён\n";
    t.EndSessionSilently();
  }
  std::vector<std::uint8_t> bytes;
  // Grows with what arrives: a count is only the host's word.
  bytes.reserve(std::size_t(std::min<std::int64_t>(n, 1 << 20)));
  for (std::int64_t i = 0; i < n; ++i) bytes.push_back(t.ReadByte());
  return bytes;
}

// The bytes are read on the reader thread, so that the window keeps
// drawing while a large picture arrives; the store itself changes on the
// window thread, under screen_lock, as drawing reads it there. A frame
// that still waits is drawn first, with the pictures as they were.
void Store(HostCommand& t, PictureCommandTarget& target, const std::function<void()>& store) {
  terminal::screen::ScreenModel& screen = t.screen();
  t.RunOnWindowThread([&] {
    if (target.frame_pending()) target.draw_pending_frame();
    std::lock_guard<terminal::screen::ScreenLock> lock(screen.screen_lock());
    store();
  });
}

}  // namespace

void RegisterPictureCommands(CommandTable& table, PictureCommandTarget& target) {
  constexpr CommandMode kExt = CommandMode::ExtendedOnly;
  table.Register(99, kExt, [&target](HostCommand& t) {
    std::uint8_t end = 0;
    const HostNumber l0 = ReadHostNumber(t, kHash, end);
    const HostNumber l1 = ReadHostNumber(t, kNul, end);
    if (target.frame_pending()) t.RunOnWindowThread([&target] { target.draw_pending_frame(); });
    {
      std::lock_guard<terminal::screen::ScreenLock> lock(t.screen().screen_lock());
      target.set_picture_limits(l0.present ? std::optional<int>(l0.value) : std::nullopt,
                                l1.present ? std::optional<int>(l1.value) : std::nullopt);
      target.clear_picture_stores();
    }
    target.enable_project_list();
  });
  table.Register(100, kExt, [](HostCommand& t) {
    CellTransfer transfer(t.screen());
    transfer.Read(t, t.state().utf8_mode.load());
    transfer.Apply();
  });
  table.Register(101, kExt, [&target](HostCommand& t) {
    std::uint8_t end = 0;
    const HostNumber count = ReadHostNumber(t, kHash, end);
    std::string type, name;
    t.ReadText(kHash, type);
    t.ReadText(kHash, name);
    const int store = ValueOr(ReadHostNumber(t, kHash, end), 0);
    const std::vector<std::uint8_t> bytes = ReadPictureBytes(t, count);
    Store(t, target, [&] { target.store_large_picture(store, name, type, bytes); });
  });
  table.Register(102, kExt, [&target](HostCommand& t) {
    std::string name, type;
    t.ReadText(kGroupEnd, name);
    std::uint8_t end = 0;
    const HostNumber count = ReadHostNumber(t, kHash, end);
    t.ReadText(kHash, type);
    const std::vector<std::uint8_t> bytes = ReadPictureBytes(t, count);
    Store(t, target, [&] { target.store_back_picture(name, type, bytes); });
  });
}

}  // namespace terminal::session
