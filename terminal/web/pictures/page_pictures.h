// The host's pictures for the browser page: the picture stores of the GUI
// terminal (the same decoders and limits), each picture sent to the page
// once as a PNG, with the transparent colour that the cell names already
// taken out. Guarded by screen_lock, as the stores are.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "terminal/screen/pictures/picture_stores.h"
#include "terminal/session/reader/picture_commands.h"

namespace terminal::web {

class PagePictures final : public terminal::session::PictureCommandTarget {
 public:
  // `projectList`: the host made "Список проектов" available.
  explicit PagePictures(std::function<void()> projectList);

  void set_picture_limits(std::optional<int> limit0, std::optional<int> limit1) override {
    stores_.set_picture_limits(limit0, limit1);
  }
  void clear_picture_stores() override { stores_.clear_picture_stores(); }
  void store_large_picture(int store, const std::string& name, const std::string& type,
                           const std::vector<std::uint8_t>& bytes) override {
    stores_.store_large_picture(store, name, type, bytes.data(), bytes.size());
  }
  void store_back_picture(const std::string& name, const std::string& type,
                          const std::vector<std::uint8_t>& bytes) override {
    stores_.store_back_picture(name, type, bytes.data(), bytes.size());
  }
  void enable_project_list() override {
    if (projectList_) projectList_();
  }

  // The page's id of a cell's picture (`store` -1: the background picture)
  // with `transparency`'s colour taken out; 0 when it is not stored or does
  // not decode. A picture the page has not had yet is appended to
  // `outgoing` with its PNG.
  using Outgoing = std::vector<std::pair<std::uint32_t, std::string>>;
  std::uint32_t PictureFor(terminal::screen::CellText name, int store, int transparency,
                           Outgoing& outgoing);
  // A new page: every picture goes to it again when a cell shows it.
  void PageChanged() { sent_.clear(); }

  // The largest picture sent, in pixels.
  static constexpr int kMaxSide = 4096;

 private:
  std::function<void()> projectList_;
  terminal::screen::PictureStores stores_;
  // (image cache key, transparency) -> id, and the PNG of each id.
  std::map<std::pair<std::int64_t, int>, std::uint32_t> ids_;
  std::map<std::uint32_t, std::string> png_;
  std::set<std::uint32_t> sent_;
  std::size_t pngBytes_ = 0;
  std::uint32_t next_ = 1;
  // What the PNGs may take in all before they are made anew.
  static constexpr std::size_t kMaxPngBytes = 64u << 20;
};

}  // namespace terminal::web
