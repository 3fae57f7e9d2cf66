// The picture commands as data: testdata/cell_transfer_cases.txt holds the
// cases, each the blocks the host sends and, between them, the cell fields,
// the cells drawn as changed and the picture store calls. Every case runs
// twice: with the blocks as written and cut into one-byte blocks.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/session/front_end.h"
#include "terminal/session/reader/imp_thread.h"
#include "terminal/session/reader/picture_commands.h"
#include "terminal/session/testing/case_file.h"
#include "terminal/session/testing/interpreter_fixture.h"

namespace terminal::session {
namespace {

using terminal::screen::FCHAR_INFO;
using testing::Unquote;

using Line = testing::CaseLine;

// The base holds the parsed case. bytewise changes only how the test cuts the blocks it sends, so
// both runs of a case must pass the same checks.
struct Case : testing::CaseScript {
  bool bytewise = false;
};

// Every case as written and cut into one-byte blocks.
std::vector<Case> LoadCases() {
  std::vector<Case> both;
  for (const testing::CaseScript& c :
       testing::ReadCaseFile(CELL_TRANSFER_CASES, [](const std::string& verb) {
         // These are the verbs that the setup loop of Runs handles, so the two lists have to
         // change together.
         return verb == "size" || verb == "plain" || verb == "utf8";
       })) {
    both.push_back(Case{c});
    // Each case takes two neighbouring places in the list, first as written, then the copy whose
    // flag the next line sets.
    both.push_back(Case{c});
    both.back().bytewise = true;
  }
  return both;
}

// googletest finds this by argument-dependent lookup and uses it to show the parameter in its
// messages.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name << (c.bytewise ? " (bytewise)" : "");
}

// Records the calls of the picture commands.
struct RecordingTarget : PictureCommandTarget {
  void set_picture_limits(std::optional<int> l0, std::optional<int> l1) override {
    // A limit the host left out becomes "-", so a first limit of 5 without a second is recorded as
    // "limits 5 -".
    auto text = [](std::optional<int> v) { return v ? std::to_string(*v) : std::string("-"); };
    calls.push_back("limits " + text(l0) + " " + text(l1));
  }
  void clear_picture_stores() override { calls.push_back("clear"); }
  void store_large_picture(int store, const std::string& name, const std::string& type,
                           const std::vector<std::uint8_t>& bytes) override {
    // The picture's bytes are appended as plain text, so a case can compare them when its pictures
    // are made of readable characters.
    calls.push_back("large " + std::to_string(store) + " " + name + " " + type + " " +
                    std::string(bytes.begin(), bytes.end()));
  }
  void store_back_picture(const std::string& name, const std::string& type,
                          const std::vector<std::uint8_t>& bytes) override {
    calls.push_back("back " + name + " " + type + " " + std::string(bytes.begin(), bytes.end()));
  }
  void enable_project_list() override { calls.push_back("project_list"); }
  // Joins the calls made since the last Take with "; " and forgets them, so each calls line of a
  // case sees only what happened after the previous one.
  std::string Take() {
    std::string all;
    for (const std::string& c : calls) all += (all.empty() ? "" : "; ") + c;
    calls.clear();
    return all;
  }
  std::vector<std::string> calls;
};

// Remembers which cells were Dirty when drawn.
class DirtyRecorder : public terminal::screen::ScreenRenderer {
 public:
  void shift_drawn_rows(const terminal::screen::RowShift&) override {}
  void draw_screen_rect(terminal::screen::ScreenModel& m,
                        const terminal::screen::CellRect& r) override {
    for (int y = r.y1; y <= r.y2; ++y)
      for (int x = r.x1; x <= r.x2; ++x)
        if (m.is_dirty(x, y)) {
          // The key has the form of a dirty line's entries, such as "3,0" for column 3 of the top
          // row. A set keeps a cell once even if it is drawn several times between two checks.
          drawn.insert(std::to_string(x) + "," + std::to_string(y));
          // Without this, a cell changed once would be recorded again by every later draw that
          // covers it.
          m.clear_dirty(x, y);
        }
  }
  void refresh_cursor(terminal::screen::ScreenModel&, const terminal::screen::CursorState&,
                      const terminal::screen::CursorState&) override {}
  std::set<std::string> drawn;
};

std::string Join4(const std::int16_t (&v)[4]) {
  return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + "," +
         std::to_string(v[3]);
}

// A cell field as the case file writes it.
std::string Field(const FCHAR_INFO& c, const std::string& name) {
  // Only the digits are upper case, and there is no padding: 171 becomes "0xAB" and 0 becomes
  // "0x0". Case files have to spell values the same way, because fields are compared as text.
  auto hex = [](unsigned v) {
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << v;
    return s.str();
  };
  // The lambdas refer to c, so the map is built anew for each call and must not be kept beyond it.
  // Only the requested field's lambda runs.
  const std::map<std::string, std::function<std::string()>> fields = {
      {"char", [&] { return hex(c.Char); }},
      {"unicode", [&] { return std::to_string(c.IsUnicode); }},
      {"attr", [&] { return hex(c.Attr); }},
      {"pointer", [&] { return std::to_string(c.PointerShape); }},
      {"back", [&] { return c.BackPicture.str(); }},
      {"back_place", [&] { return std::to_string(c.BackPicturePlace); }},
      {"back_attr", [&] { return hex(c.BackPictureAttr); }},
      {"back_transparency", [&] { return std::to_string(c.BackPictureTransparency); }},
      {"lines",
       [&] {
         // The four values run together in the order left, top, right, bottom: a cell with 1 for
         // left and bottom and 0 for the others gives "1001".
         return std::to_string(c.LineLeft) + std::to_string(c.LineTop) +
                std::to_string(c.LineRight) + std::to_string(c.LineBottom);
       }},
      {"line_color", [&] { return hex(c.LineColor); }},
      {"fill", [&] { return std::to_string(c.LineFill); }},
      {"fill_color", [&] { return hex(c.LineFillColor); }},
      {"picture", [&] { return c.Picture.str(); }},
      {"store", [&] { return std::to_string(c.PictureStore); }},
      {"block",
       [&] { return std::to_string(c.PictureWidth) + "x" + std::to_string(c.PictureHeight); }},
      {"part", [&] { return std::to_string(c.PictureCol) + "," + std::to_string(c.PictureRow); }},
      {"options",
       [&] {
         // stretch transparency flag halign valign fit
         return std::to_string(c.PictureStretch) + std::to_string(c.PictureTransparency) +
                std::to_string(c.PictureFlag) + std::to_string(c.PictureHAlign) +
                std::to_string(c.PictureVAlign) + std::to_string(c.PictureFit);
       }},
      {"picture_extra",
       [&] {
         return std::to_string(c.PictureExtra[0]) + "," + std::to_string(c.PictureExtra[1]) + "," +
                std::to_string(c.PictureExtra[2]) + "," + std::to_string(c.PictureExtra[3]);
       }},
      {"extra1", [&] { return Join4(c.Extra1); }},
      {"extra1_text", [&] { return c.Extra1Text.str(); }},
      {"extra2", [&] { return Join4(c.Extra2); }},
      {"extra2_text", [&] { return c.Extra2Text.str(); }},
  };
  const auto it = fields.find(name);
  if (it == fields.end()) throw std::runtime_error("unknown field " + name);
  return it->second();
}

struct PictureRun {
  explicit PictureRun(const InterpreterFixture::Options& o) : f(o) {
    // Registration happens in the constructor body, when both the fixture's command table and the
    // target exist, and before Execute looks up its first code.
    RegisterPictureCommands(f.commands, target);
  }
  InterpreterFixture f;
  RecordingTarget target;
  bool finished = false;
};

// Runs one check line, either between two blocks while Execute is still under way or after it has
// returned. The dirty and calls checks use up what they compare, so their order in the case file
// matters.
void Check(const Line& line, PictureRun& run, DirtyRecorder& recorder) {
  SCOPED_TRACE("line " + std::to_string(line.number) + ": " + line.verb + line.rest);
  std::istringstream args(line.rest);
  if (line.verb == "cell") {
    int x = 0, y = 0;
    char comma;
    args >> x >> comma >> y;
    // The cell is copied once, so all pairs on the line are compared with the same state.
    const FCHAR_INFO c = run.f.screen.cell(x, y);
    // name=value pairs; a value in quotes may hold blanks.
    std::string item;
    while (args >> item) {
      const std::string name = item.substr(0, item.find('='));
      std::string want = item.substr(item.find('=') + 1);
      if (!want.empty() && want[0] == '"') {
        // The stream splits at blanks, so a quoted value is put together again until its closing
        // quote: back="my pic" arrives as "my and pic". The size test keeps a lone opening quote
        // from counting as the closing one. Several blanks in a row come back as a single one.
        while (want.size() < 2 || want.back() != '"') {
          std::string more;
          if (!(args >> more)) break;
          want += " " + more;
        }
        want = Unquote(want, name);
      }
      EXPECT_EQ(Field(c, name), want) << name;
    }
  } else if (line.verb == "dirty") {
    std::set<std::string> want;
    std::string cell;
    // The word "none" adds nothing, so a line with only that word expects an empty set.
    while (args >> cell)
      if (cell != "none") want.insert(cell);
    EXPECT_EQ(recorder.drawn, want);
    recorder.drawn.clear();
  } else if (line.verb == "calls") {
    // A line without a quoted text expects that no call was made.
    const std::string want =
        line.rest.find('"') == std::string::npos ? "" : Unquote(line.rest, "calls");
    EXPECT_EQ(run.target.Take(), want);
  } else if (line.verb == "text") {
    int y = 0;
    args >> y;
    const std::string want = Unquote(line.rest, "text");
    // Only as many columns as the expected text has bytes are read, starting at column 0; what
    // stands further right is not checked.
    EXPECT_EQ(run.f.screen.row_text(y, 0, int(want.size())), want);
  } else if (line.verb == "end") {
    std::string how;
    args >> how;
    // This can hold only between blocks, since Execute ends the session itself before it returns.
    if (how == "running") {
      EXPECT_FALSE(run.f.thread->ended());
    } else {
      ASSERT_TRUE(run.finished) << "end is checked after the last block";
      EXPECT_TRUE(run.f.thread->ended());
      // After Execute the session has ended in any case, so the error count tells the endings
      // apart: "silent" wants no reported socket error, any other word exactly one.
      EXPECT_TRUE(run.f.link.errors.size() == (how == "silent" ? 0u : 1u));
    }
  } else {
    ADD_FAILURE() << "unknown check";
  }
}

class CellTransferCase : public ::testing::TestWithParam<Case> {};

TEST_P(CellTransferCase, Runs) {
  const Case& c = GetParam();
  InterpreterFixture::Options options;
  options.extended = true;
  bool utf8 = false;
  for (const Line& line : c.setup) {
    std::istringstream args(line.rest);
    if (line.verb == "size") {
      char x;
      // Reads sizes such as 80x25: the number stops at the letter, which the char then takes.
      args >> options.cols >> x >> options.rows;
    } else if (line.verb == "plain") {
      options.extended = false;
    } else if (line.verb == "utf8") {
      utf8 = true;
    }
  }
  // Declared before run, so that it outlives the fixture that holds a pointer to it.
  DirtyRecorder recorder;
  options.renderer = &recorder;
  PictureRun run(options);
  run.f.state.utf8_mode.store(utf8);
  // Drops whatever was drawn while the fixture was being built, so the first dirty check counts
  // only the case's own output.
  recorder.drawn.clear();
  // The blocks as sent, and before which of them each case block's checks run.
  std::vector<std::string> blocks;
  std::map<std::size_t, std::size_t> checksBefore;
  for (std::size_t k = 0; k < c.blocks.size(); ++k) {
    // Notes the index that the first piece of case block k will have among the blocks sent. With
    // the blocks "ab" and "c" cut into bytes, a, b and c are sent, and the map holds 0 to 0 and 2
    // to 1: the second block's checks wait until both bytes of the first are through.
    checksBefore[blocks.size()] = k;
    if (!c.bytewise) {
      blocks.push_back(c.blocks[k]);
      continue;
    }
    for (char b : c.blocks[k]) blocks.emplace_back(1, b);
  }
  std::size_t checked = 0;
  run.f.link.blocks = blocks;
  run.f.link.beforeBlock = [&](std::size_t index) {
    const auto it = checksBefore.find(index);
    if (it == checksBefore.end()) return;
    for (const Line& line : c.checks[it->second]) Check(line, run, recorder);
    // Counts the check groups already done, so that the loop after Execute starts with the first
    // one left.
    checked = it->second + 1;
  };
  // Called directly instead of through Start, so the reader runs on the test's own thread and has
  // finished when the call returns.
  run.f.thread->Execute();
  run.finished = true;
  // Runs the checks that follow the last block, and also those of blocks the reader never asked
  // for because the session ended early.
  for (std::size_t k = checked; k < c.checks.size(); ++k)
    for (const Line& line : c.checks[k]) Check(line, run, recorder);
}

INSTANTIATE_TEST_SUITE_P(Cases, CellTransferCase, ::testing::ValuesIn(LoadCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // googletest does not accept blanks or punctuation in these names, so
                           // "back picture-1" becomes "back_picture_1". The names must also be
                           // unique: the suffix separates the two runs of a case, but two case
                           // names that differ only in punctuation would clash.
                           std::string name;
                           for (char ch : info.param.name)
                             name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch
                                                                                         : '_');
                           return name + (info.param.bytewise ? "_bytewise" : "");
                         });

}  // namespace
}  // namespace terminal::session
