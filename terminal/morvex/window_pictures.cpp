#include "terminal/morvex/window_pictures.h"

#include <QMetaObject>

#include "terminal/gui/fconsol.h"

namespace morvex {

WindowPictures::WindowPictures(terminal::screen::TFConsol& window)
    : window_(window), painter_(stores_, window.renderer()) {
  // Cached cell drawings hold background pictures by name.
  stores_.on_changed([this] { window_.renderer().pictures_changed(); });
  window_.renderer().set_picture_layer(&painter_);
}

// The renderer outlives painter_, so it must drop its pointer first.
WindowPictures::~WindowPictures() { window_.renderer().set_picture_layer(nullptr); }

bool WindowPictures::frame_pending() const { return window_.frame_pacer().pending(); }

void WindowPictures::draw_pending_frame() { window_.draw_pending_frame(); }

void WindowPictures::enable_project_list() {
  QMetaObject::invokeMethod(
      &window_, [this] { window_.set_project_list_enabled(true); }, Qt::QueuedConnection);
}

}  // namespace morvex
