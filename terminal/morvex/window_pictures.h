// The window's pictures: the picture stores, their drawing by the window's
// renderer, and the picture commands of the host acting on them and on the
// project list item.
#pragma once

#include "terminal/screen/pictures/picture_painter.h"
#include "terminal/screen/pictures/picture_stores.h"
#include "terminal/session/reader/picture_commands.h"

namespace terminal::screen {
class TFConsol;
}

namespace morvex {

class WindowPictures : public terminal::session::PictureCommandTarget {
 public:
  // Draws through the window's renderer; `window` must outlive this.
  explicit WindowPictures(terminal::screen::TFConsol& window);
  ~WindowPictures() override;

  terminal::screen::PictureStores& stores() { return stores_; }

  // PictureCommandTarget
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
  void enable_project_list() override;
  bool frame_pending() const override;
  void draw_pending_frame() override;

 private:
  terminal::screen::TFConsol& window_;
  terminal::screen::PictureStores stores_;
  terminal::screen::PicturePainter painter_;
};

}  // namespace morvex
