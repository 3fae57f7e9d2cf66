// The screen a page builds from the frames equals the screen model: the
// interpreter's and the cell transfer's case files played through the
// reader, with frames taken before every block or only at the end.
#include "terminal/web/screen_frame.h"

#include <gtest/gtest.h>

#include <sstream>

#include "terminal/session/reader/picture_commands.h"
#include "terminal/session/testing/case_file.h"
#include "terminal/session/testing/interpreter_fixture.h"
#include "terminal/web/screen_frame_reader.h"

namespace terminal::web {
namespace {

using terminal::screen::FCHAR_INFO;
using terminal::screen::ScreenModel;

// The picture commands need a target to call, and this one does nothing: the test compares the
// picture ids in the cells, not what a store holds.
class NoPictures : public terminal::session::PictureCommandTarget {
 public:
  void set_picture_limits(std::optional<int>, std::optional<int>) override {}
  void clear_picture_stores() override {}
  void store_large_picture(int, const std::string&, const std::string&,
                           const std::vector<std::uint8_t>&) override {}
  void store_back_picture(const std::string&, const std::string&,
                          const std::vector<std::uint8_t>&) override {}
  void enable_project_list() override {}
};

// The page cell a model cell should turn into, built straight from the model and not through a
// frame, so that a mistake shared by writer and reader still shows. A character beyond U+FFFF is
// expected as U+FFFD: U+1F600 becomes U+FFFD, while U+041A stays as it is.
PageCell Expected(const FCHAR_INFO& c) {
  PageCell p;
  const char32_t ch = cell_character(c);
  p.ch = ch > 0xFFFF ? 0xFFFD : ch;
  p.attr = c.Attr;
  // LineFill counts although PageCell has no field for it, so a cell with LineFill alone must
  // still carry its LineColor. With none of the five set, lineColor stays 0 and a colour left over
  // in the model is not compared.
  const bool lines = c.LineLeft || c.LineTop || c.LineRight || c.LineBottom || c.LineFill;
  if (lines) {
    p.lines[0] = std::uint8_t(c.LineLeft);
    p.lines[1] = std::uint8_t(c.LineTop);
    p.lines[2] = std::uint8_t(c.LineRight);
    p.lines[3] = std::uint8_t(c.LineBottom);
    p.lineColor = c.LineColor;
  }
  p.picture = c.Picture.id();
  p.back = c.BackPicture.id();
  return p;
}

// Takes a frame as the gateway does and checks the page's grid against the
// model, cell by cell.
void TakeAndCompare(ScreenModel& screen, ScreenFrameWriter& writer, ScreenFrameReader& page,
                    const std::string& where) {
  // Held until the last comparison, so that the model cannot change between taking the frame and
  // reading the cells it is checked against.
  std::lock_guard<terminal::screen::ScreenLock> lock(screen.screen_lock());
  screen.EndScrOut();
  // Without changes nothing is compared. A writer that reported no changes at all would slip
  // through here, which is why the test also expects at least one applied frame at its end.
  if (!writer.HasChanges()) return;
  ASSERT_TRUE(page.Apply(writer.TakeFrame(screen))) << where;
  ASSERT_EQ(page.cols(), screen.screen_cols()) << where;
  ASSERT_EQ(page.rows(), screen.screen_rows()) << where;
  // Counts each differing cell but reports the first three: a grid with 500 wrong cells gives
  // three failures, not 500.
  int wrong = 0;
  for (int y = 0; y < page.rows(); ++y)
    for (int x = 0; x < page.cols(); ++x)
      if (!(page.cell(x, y) == Expected(screen.cell(x, y))) && ++wrong <= 3)
        ADD_FAILURE() << where << ": cell " << x << "," << y << " shows "
                      << unsigned(page.cell(x, y).ch) << "/" << page.cell(x, y).attr
                      << ", the model holds " << unsigned(Expected(screen.cell(x, y)).ch) << "/"
                      << screen.cell(x, y).Attr;
  EXPECT_EQ(page.cursor().x, screen.cursor().x) << where;
  EXPECT_EQ(page.cursor().y, screen.cursor().y) << where;
  EXPECT_EQ(page.cursor().visible, screen.cursor().visible) << where;
}

struct FileCase {
  std::string file;
  terminal::session::testing::CaseScript script;
  bool everyBlock;
};

void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.script.name << (c.everyBlock ? " (every block)" : " (at the end)");
}

// Each script becomes two cases, one with a frame before every block and one with a single frame
// at the end. The first exercises small successive changes, the second the merging of everything
// the script did.
std::vector<FileCase> LoadCases() {
  std::vector<FileCase> out;
  auto setupVerb = [](const std::string& verb) {
    return verb == "size" || verb == "type" || verb == "ext" || verb == "script" ||
           verb == "show_script" || verb == "close_after_exec" || verb == "emulation" ||
           verb == "plain" || verb == "utf8";
  };
  for (const char* file : {INTERPRETER_CASES, CELL_TRANSFER_CASES})
    for (const auto& c : terminal::session::testing::ReadCaseFile(file, setupVerb))
      for (bool every : {true, false}) out.push_back(FileCase{file, c, every});
  return out;
}

class FrameCase : public ::testing::TestWithParam<FileCase> {};

TEST_P(FrameCase, PageShowsTheModel) {
  const FileCase& c = GetParam();
  const bool cellTransfer = c.file == CELL_TRANSFER_CASES;
  ScreenFrameWriter writer([](const FCHAR_INFO& cell, bool back) {
    return back ? cell.BackPicture.id() : cell.Picture.id();
  });
  terminal::session::InterpreterFixture::Options options;
  options.renderer = &writer;
  options.extended = cellTransfer;
  bool utf8 = false;
  for (const auto& line : c.script.setup) {
    std::istringstream args(line.rest);
    // Takes the separator between the two numbers: "80x25" is read as 80, then 'x', then 25.
    char x;
    if (line.verb == "size") args >> options.cols >> x >> options.rows;
    if (line.verb == "ext") options.extended = true;
    // The setup lines apply in their order, so "plain" also switches off the extended mode a cell
    // transfer case starts with, and a later "ext" would switch it on again.
    if (line.verb == "plain") options.extended = false;
    if (line.verb == "utf8") utf8 = true;
    if (line.verb == "script")
      options.startScript = terminal::session::testing::Unquote(line.rest, "script");
  }
  terminal::session::InterpreterFixture f(options);
  NoPictures pictures;
  if (cellTransfer) terminal::session::RegisterPictureCommands(f.commands, pictures);
  f.state.utf8_mode.store(utf8);
  ScreenFrameReader page;
  f.link.blocks = c.script.blocks;
  // The hook runs while Execute plays the blocks, so page and writer must outlive that call; both
  // are locals declared before it.
  f.link.beforeBlock = [&](std::size_t index) {
    if (c.everyBlock)
      TakeAndCompare(f.screen, writer, page, "before block " + std::to_string(index));
  };
  f.thread->Execute();
  TakeAndCompare(f.screen, writer, page, "at the end");
  EXPECT_GE(page.frames(), 1);
}

INSTANTIATE_TEST_SUITE_P(CaseFiles, FrameCase, ::testing::ValuesIn(LoadCases()),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                           // googletest accepts letters, digits and underscores in a case name.
                           // Different script names can become equal that way ("a b" and "a-b"
                           // both give "a_b"), so the index at the end keeps them unique.
                           std::string name;
                           for (char ch : info.param.script.name)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name + (info.param.everyBlock ? "_every" : "_end") + "_" +
                                  std::to_string(info.index);
                         });

// A page far behind the host: the pending changes stay bounded, and the
// next frame is the whole screen.
TEST(ScreenFrame, PendingChangesStayBounded) {
  ScreenModel screen(200, 60);
  ScreenFrameWriter writer;
  screen.set_renderer(&writer);
  ScreenFrameReader page;
  std::lock_guard<terminal::screen::ScreenLock> lock(screen.screen_lock());
  // Uses up the first frame, so that what is measured below comes from the scrolling alone.
  ASSERT_TRUE(page.Apply(writer.TakeFrame(screen)));
  std::size_t largest = 0;
  for (int i = 0; i < 2000; ++i) {
    // 5 characters, 1 to 4 digits and 150 letters make 156 to 159 characters, which fit in the 200
    // columns. Number, letter and attribute change with i, so a row scrolled to the wrong place
    // shows.
    const std::string line = "line " + std::to_string(i) + std::string(150, char('a' + i % 26));
    screen.put_string(0, 59, reinterpret_cast<const std::uint8_t*>(line.data()), int(line.size()),
                      std::uint16_t(i % 200));
    screen.invalidate_rect(0, 59, 199, 59);
    screen.roll_up_screen(0, 0, 199, 59, 7, 1);
    screen.EndScrOut();
  }
  // No frame was taken during the loop, so this one has to carry the page over all 2000 scrolls at
  // once. The limit below is 200 * 60 * 8 = 96000 bytes, 8 for each cell of the grid.
  const std::string frame = writer.TakeFrame(screen);
  largest = frame.size();
  // 2000 scrolls of a long line would be some 1.5 MB of operations.
  EXPECT_LT(largest, std::size_t(200 * 60 * 8));
  ASSERT_TRUE(page.Apply(frame));
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      ASSERT_EQ(page.cell(x, y), Expected(screen.cell(x, y))) << x << "," << y;
}

// "Применить новый размер окна": a new grid goes to the page whole.
TEST(ScreenFrame, ResizeSendsTheNewGridWhole) {
  ScreenModel screen(80, 25);
  ScreenFrameWriter writer;
  screen.set_renderer(&writer);
  ScreenFrameReader page;
  std::lock_guard<terminal::screen::ScreenLock> lock(screen.screen_lock());
  // "Клиенты" in code page 866.
  screen.put_string(3, 2, reinterpret_cast<const std::uint8_t*>("\x8a\xab\xa8\xa5\xad\xe2\xeb"), 7,
                    0x1E);
  screen.EndScrOut();
  ASSERT_TRUE(page.Apply(writer.TakeFrame(screen)));
  EXPECT_EQ(page.cell(3, 2).ch, U'К');
  // The text was written before the resize and is not written again. Finding its second letter at
  // column 4 shows that the new grid arrives with the old contents.
  screen.resize(100, 30);
  screen.EndScrOut();
  ASSERT_TRUE(page.Apply(writer.TakeFrame(screen)));
  EXPECT_EQ(page.cols(), 100);
  EXPECT_EQ(page.rows(), 30);
  EXPECT_EQ(page.cell(4, 2).ch, U'л');
  EXPECT_EQ(page.cell(4, 2).attr, 0x1E);
}

TEST(ScreenFrameReader, RefusesMalformedFrames) {
  ScreenModel screen(10, 3);
  ScreenFrameWriter writer;
  screen.set_renderer(&writer);
  std::lock_guard<terminal::screen::ScreenLock> lock(screen.screen_lock());
  const std::string frame = writer.TakeFrame(screen);
  // Each proper prefix of a frame must be refused, from the empty one on. Every cut gets a new
  // page, because a refused frame may have applied its first operations.
  for (std::size_t n = 0; n < frame.size(); ++n) {
    ScreenFrameReader page;
    EXPECT_FALSE(page.Apply(frame.substr(0, n))) << "cut at " << n;
  }
  // The uncut frame must pass, or a reader that refuses everything would satisfy the loop above.
  ScreenFrameReader page;
  EXPECT_TRUE(page.Apply(frame));
}

}  // namespace
}  // namespace terminal::web
