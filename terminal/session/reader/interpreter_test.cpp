// Behaviour of the reader as data: testdata/interpreter_cases.txt holds the
// cases, each a list of received blocks and, between them, what the screen,
// the cursor, the drawn rectangle and the bytes sent back must be by the
// time the reader waits for the next block.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/session/front_end.h"
#include "terminal/session/reader/imp_thread.h"
#include "terminal/session/session_settings.h"
#include "terminal/session/testing/case_file.h"
#include "terminal/session/testing/interpreter_fixture.h"

namespace terminal::session {
namespace {

using terminal::screen::CellRect;

// --- the case file ------------------------------------------------------------------

using testing::Unquote;

using Line = testing::CaseLine;
// A type of its own in this namespace, so that gtest finds the PrintTo below by argument-dependent
// lookup. It stays an aggregate, so Case{c} copies the script into the base.
struct Case : testing::CaseScript {};

std::vector<Case> LoadCases() {
  std::vector<Case> cases;
  for (const testing::CaseScript& c :
       testing::ReadCaseFile(INTERPRETER_CASES, [](const std::string& verb) {
         return verb == "size" || verb == "type" || verb == "ext" || verb == "script" ||
                verb == "show_script" || verb == "close_after_exec" || verb == "emulation";
       }))
    cases.push_back(Case{c});
  return cases;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// --- running a case ------------------------------------------------------------------

class InterpreterCase : public ::testing::TestWithParam<Case> {};

struct CaseRun : InterpreterFixture {
  using InterpreterFixture::InterpreterFixture;
  // Set once Execute has returned; tells Check whether an "end" line can be judged yet.
  bool finished = false;
  std::vector<Line> deferred;
};

void Check(const Line& line, CaseRun& f) {
  SCOPED_TRACE("line " + std::to_string(line.number) + ": " + line.verb + line.rest);
  std::istringstream args(line.rest);
  auto& screen = f.screen;
  if (line.verb == "row") {
    int y = 0;
    args >> y;
    const std::string want = Unquote(line.rest, "row");
    EXPECT_EQ(screen.row_text(y, 0, int(want.size())), want);
  } else if (line.verb == "cells") {
    int x = 0, y = 0;
    char comma;
    args >> x >> comma >> y;
    const std::string want = Unquote(line.rest, "cells");
    EXPECT_EQ(screen.row_text(y, x, int(want.size())), want);
  } else if (line.verb == "attr") {
    int x = 0, y = 0;
    char comma;
    std::string hex;
    args >> x >> comma >> y >> hex;
    EXPECT_EQ(screen.cell(x, y).Attr, std::stoi(hex, nullptr, 16));
  } else if (line.verb == "cursor") {
    int x = 0, y = 0;
    char comma;
    args >> x >> comma >> y;
    EXPECT_EQ(screen.cursor().x, x);
    EXPECT_EQ(screen.cursor().y, y);
  } else if (line.verb == "cursor_shape") {
    std::string visible;
    int size = 0;
    args >> visible >> size;
    EXPECT_EQ(screen.cursor().visible, visible == "visible");
    EXPECT_EQ(screen.cursor().size, size);
  } else if (line.verb == "drawn") {
    std::vector<CellRect> rects = f.renderer.TakeRects();
    if (line.rest.find("none") != std::string::npos) {
      EXPECT_TRUE(rects.empty());
    } else {
      CellRect want;
      char c;
      args >> want.x1 >> c >> want.y1 >> c >> want.x2 >> c >> want.y2;
      ASSERT_FALSE(rects.empty());
      EXPECT_EQ(rects.back(), want) << rects.back().x1 << "," << rects.back().y1 << ","
                                    << rects.back().x2 << "," << rects.back().y2;
    }
  } else if (line.verb == "sent") {
    const std::string sent = f.link.TakeSent();
    if (line.rest.find("none") != std::string::npos && line.rest.find('"') == std::string::npos)
      EXPECT_EQ(sent, "");
    else
      EXPECT_EQ(sent, Unquote(line.rest, "sent"));
  } else if (line.verb == "key") {
    f.thread->SendToHost(Unquote(line.rest, "key"));
  } else if (line.verb == "state") {
    std::string item;
    while (args >> item) {
      const std::string key = item.substr(0, item.find('='));
      const int value = std::stoi(item.substr(item.find('=') + 1), nullptr, 0);
      SessionState& s = f.state;
      const std::map<std::string, int> now = {
          {"ext", s.extended_mode.load()},
          {"mouse", s.mouse_report_mode.load()},
          {"pointer", s.default_pointer_shape.load()},
          {"utf8", s.utf8_mode.load()},
          {"busy", s.HostBusy()},
          {"frozen", s.DisplayFrozen.load()},
          {"started", s.session_started.load()},
          {"current_attr", screen.current_attr()},
          {"emulation_item", f.ui.emulationItemEnabled},
      };
      ASSERT_TRUE(now.count(key)) << key;
      EXPECT_EQ(now.at(key), value) << key;
    }
  } else if (line.verb == "sounds") {
    std::string want;
    std::getline(args, want);
    want =
        want.substr(want.find_first_not_of(' ') == std::string::npos ? want.size()
                                                                     : want.find_first_not_of(' '));
    EXPECT_EQ(f.ui.Sounds(), want);
  } else if (line.verb == "end") {
    std::string how;
    args >> how;
    if (how == "running") {
      EXPECT_FALSE(f.thread->ended());
      return;
    }
    if (!f.finished) {
      f.deferred.push_back(line);  // checked once the session is over
      return;
    }
    EXPECT_TRUE(f.thread->ended());
    EXPECT_EQ(f.frontEnd.closeMark(), kCloseWithoutAsking);
    if (how == "silent") {
      EXPECT_TRUE(f.link.errors.empty());
    } else {
      int code = 0;
      args >> code;
      ASSERT_EQ(f.link.errors.size(), 1u);
      EXPECT_EQ(f.link.errors[0], code);
    }
  } else {
    ADD_FAILURE() << "unknown check";
  }
}

TEST_P(InterpreterCase, Runs) {
  const Case& c = GetParam();
  InterpreterFixture::Options options;
  for (const Line& line : c.setup) {
    std::istringstream args(line.rest);
    if (line.verb == "size") {
      // 40x4 gives 40 columns and 4 rows.
      char x;
      args >> options.cols >> x >> options.rows;
    } else if (line.verb == "type") {
      args >> options.serverType;
    } else if (line.verb == "ext") {
      options.extended = true;
    } else if (line.verb == "script") {
      options.startScript = Unquote(line.rest, "script");
    } else if (line.verb == "show_script") {
      options.showScript = true;
    } else if (line.verb == "close_after_exec") {
      int on = 0;
      args >> on;
      options.closeAfterExec = on != 0;
    } else if (line.verb == "emulation") {
      options.emulation = line.rest.find("off") == std::string::npos;
    }
  }
  CaseRun f(options);
  std::size_t checked = 0;  // checks[0..checked) have run
  f.link.blocks.assign(c.blocks.begin(), c.blocks.end());
  // The hook runs on this thread inside Execute, so the checks see the screen exactly as the
  // blocks before index left it.
  f.link.beforeBlock = [&](std::size_t index) {
    for (const Line& line : c.checks[index]) Check(line, f);
    checked = index + 1;
  };
  f.thread->Execute();
  // Must come before the loops below: otherwise Check would push "end" lines onto deferred while
  // the last loop iterates over it.
  f.finished = true;
  // Groups the reader never reached because the session ended early. With three groups and an end
  // during the first block, checked is 1 and groups 1 and 2 run here, against the final state.
  for (std::size_t k = checked; k < c.checks.size(); ++k)
    for (const Line& line : c.checks[k]) Check(line, f);
  for (const Line& line : f.deferred) Check(line, f);
}

INSTANTIATE_TEST_SUITE_P(Cases, InterpreterCase, ::testing::ValuesIn(LoadCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (char ch : info.param.name)
                             name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch
                                                                                         : '_');
                           return name;
                         });

}  // namespace
}  // namespace terminal::session
