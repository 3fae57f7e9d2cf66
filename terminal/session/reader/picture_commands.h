// The picture commands of the GUI terminal: 99 (limits of the large-picture
// stores, and all stores emptied), 100 (cell transfer), 101 (a large
// picture) and 102 (a background picture). They act only in extended mode.
// The console terminal does not register them: there these codes are data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace terminal::session {

class CommandTable;

// The longest picture the host may send; a longer count ends the session.
inline constexpr std::int64_t kPictureBytesMax = 64 * 1024 * 1024;

// What the picture commands act on: the window's picture stores and its
// project list item. Names and types are the host's bytes as sent.
class PictureCommandTarget {
 public:
  virtual ~PictureCommandTarget() = default;
  // Reader thread, under screen_lock. An absent limit stays as it is.
  virtual void set_picture_limits(std::optional<int> limit0, std::optional<int> limit1) = 0;
  virtual void clear_picture_stores() = 0;
  // Window thread (the reader waits), under screen_lock.
  virtual void store_large_picture(int store, const std::string& name, const std::string& type,
                                   const std::vector<std::uint8_t>& bytes) = 0;
  virtual void store_back_picture(const std::string& name, const std::string& type,
                                  const std::vector<std::uint8_t>& bytes) = 0;
  // "Список проектов" becomes available; any thread.
  virtual void enable_project_list() = 0;
  // Whether cells of an earlier block still wait for the window's next
  // frame; any thread. Before a store changes, that frame is drawn
  // (draw_pending_frame, window thread), so that those cells show the
  // pictures they named when their block ended. Without a window that
  // draws at its own pace nothing waits.
  virtual bool frame_pending() const { return false; }
  virtual void draw_pending_frame() {}
};

// Registers codes 99 to 102; `target` must outlive the table's use.
void RegisterPictureCommands(CommandTable& table, PictureCommandTarget& target);

}  // namespace terminal::session
