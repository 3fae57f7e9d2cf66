// The picture stores of the window: background pictures by name, and two
// stores of large pictures, each an ordered list with a limit. A picture
// that the host sends is decoded when it is stored.
//
// Background pictures: a name sent again replaces its picture. Large
// pictures: a full store drops its oldest entry for the new one; the store
// is not searched for the name, and a lookup finds the first entry of a
// name, so a name sent again shows its older picture until that one goes.
//
// Guarded by screen_lock: stored into by the picture commands and read
// while cells are drawn.
#pragma once

#include <QImage>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "terminal/screen/cell_text.h"

namespace terminal::screen {

class PictureStores {
 public:
  static constexpr int kDefaultLimit = 100;

  // Runs after a change that cached drawings of background pictures may
  // not survive (a background picture stored, all stores emptied).
  void on_changed(std::function<void()> changed) { changed_ = std::move(changed); }

  // Decode and store; a picture that does not decode stores nothing, and
  // its name, type and the reason go to standard error. Large pictures
  // load only from the types JPG, JPEG, BMP, ICO, WMF and EMF; any other
  // type stores an empty picture. True when an entry was added.
  bool store_back_picture(const std::string& name, const std::string& type,
                          const std::uint8_t* data, std::size_t size);
  bool store_large_picture(int store, const std::string& name, const std::string& type,
                           const std::uint8_t* data, std::size_t size);
  void set_picture_limits(std::optional<int> limit0, std::optional<int> limit1);
  void clear_picture_stores();

  // Null when the name is not stored. A large picture may be a null image
  // (stored empty).
  const QImage* back_picture(CellText name) const;
  const QImage* large_picture(int store, CellText name) const;
  int limit(int store) const { return limit_[index(store)]; }
  std::size_t large_count(int store) const { return large_[index(store)].size(); }

 private:
  struct Entry {
    std::uint32_t name;  // CellText id
    QImage picture;
  };
  static int index(int store) { return store == 0 ? 0 : 1; }
  void changed() {
    if (changed_) changed_();
  }

  std::unordered_map<std::uint32_t, QImage> back_;
  std::deque<Entry> large_[2];
  int limit_[2] = {kDefaultLimit, kDefaultLimit};
  std::function<void()> changed_;
};

}  // namespace terminal::screen
