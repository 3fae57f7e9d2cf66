// libFuzzer target: arbitrary host streams through the reader into the cell
// model. The first bytes choose the server type, the mode, whether the
// picture commands are known, the screen size and how the stream is cut
// into blocks; the rest is the stream. The reader
// must neither crash nor hang, the cursor must stay on the screen, and what
// the renderer was given to draw must add up to the model's cells.
#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/screen/cell_image_renderer.h"
#include "terminal/session/reader/picture_commands.h"
#include "terminal/session/testing/interpreter_fixture.h"

namespace {

// The picture commands read their bytes; the pictures go nowhere.
struct NoPictures : terminal::session::PictureCommandTarget {
  void set_picture_limits(std::optional<int>, std::optional<int>) override {}
  void clear_picture_stores() override {}
  void store_large_picture(int, const std::string&, const std::string&,
                           const std::vector<std::uint8_t>&) override {}
  void store_back_picture(const std::string&, const std::string&,
                          const std::vector<std::uint8_t>&) override {}
  void enable_project_list() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  terminal::session::InterpreterFixture::Options o;
  o.serverType = 1 + data[0] % 4;
  o.extended = data[0] & 0x10;
  const bool with_pictures = data[0] & 0x20;
  o.cols = 1 + data[1] % 140;
  o.rows = 1 + data[2] % 70;
  const std::size_t cut = 1 + data[3];  // block size
  data += 4;
  size -= 4;
  // Small screens are drawn into a cell image and checked against the
  // model at the end; copying large images for every block would make the
  // run too slow to find much.
  const bool check = o.cols * o.rows <= 1200;
  terminal::screen::CellImageRenderer image(o.cols, o.rows);
  if (check) o.renderer = &image;
  terminal::session::InterpreterFixture f(o);
  // The GUI terminal's picture commands too, cell transfers above all.
  NoPictures pictures;
  if (with_pictures) terminal::session::RegisterPictureCommands(f.commands, pictures);
  for (std::size_t at = 0; at < size; at += cut)
    f.link.blocks.emplace_back(reinterpret_cast<const char*>(data) + at, std::min(cut, size - at));
  f.link.keepSent = false;
  f.thread->Execute();
  // Every cell and the cursor are still on the screen.
  const terminal::screen::CursorState c = f.screen.cursor();
  if (c.x < 0 || c.x >= o.cols || c.y < 0 || c.y >= o.rows) __builtin_trap();
  // What was drawn is what the model holds.
  f.screen.EndScrOut();
  if (check && image.FirstDifference(f.screen).first >= 0) __builtin_trap();
  return 0;
}
