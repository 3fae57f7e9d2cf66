// A reader wired to fakes, for tests, the fuzzer and the benchmarks: a link
// that hands out scripted blocks and records what is sent, a renderer and a
// window that record what they were asked to do.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "terminal/core/terminal_core.h"
#include "terminal/screen/screen_model.h"
#include "terminal/session/reader/imp_thread.h"
#include "terminal/session/session_settings.h"
#include "terminal/session/testing/headless_front_end.h"

namespace terminal::session {

// Hands out `blocks` one per receive, then fails (the host went away).
class FakeLink : public HostLink {
 public:
  bool ReceiveBlock(void* buffer, std::size_t capacity, std::size_t& count) override {
    if (beforeBlock) beforeBlock(next);
    if (next >= blocks.size()) return false;
    const std::string& b = blocks[next++];
    count = std::min(capacity, b.size());
    std::copy_n(b.data(), count, static_cast<char*>(buffer));
    return true;
  }
  bool SendBlock(const void* data, std::size_t length) override {
    std::lock_guard<std::mutex> g(lock);
    if (failSends) return false;
    if (keepSent) sent.append(static_cast<const char*>(data), length);
    return true;
  }
  void ReportSocketError(int code) override {
    std::lock_guard<std::mutex> g(lock);
    errors.push_back(code);
  }
  // True once, after handing out block `resumedAt`: the line was resumed
  // before it.
  bool TakeResumed() override {
    if (next == 0 || next - 1 != resumedAt || resumedTaken) return false;
    return resumedTaken = true;
  }
  std::string TakeSent() {
    std::lock_guard<std::mutex> g(lock);
    std::string s;
    s.swap(sent);
    return s;
  }

  std::vector<std::string> blocks;
  std::size_t next = 0;
  // Runs before block `index` is handed out (index == blocks.size(): the
  // stream is over).
  std::function<void(std::size_t index)> beforeBlock;
  bool failSends = false;
  bool keepSent = true;
  std::size_t resumedAt = std::size_t(-1);
  bool resumedTaken = false;
  std::mutex lock;
  std::string sent;
  std::vector<int> errors;
};

// Draws nothing; remembers the rectangles and marks the cells drawn.
class RecordingRenderer : public terminal::screen::ScreenRenderer {
 public:
  void shift_drawn_rows(const terminal::screen::RowShift&) override {}
  void draw_screen_rect(terminal::screen::ScreenModel& m,
                        const terminal::screen::CellRect& r) override {
    rects.push_back(r);
    for (int y = r.y1; y <= r.y2; ++y)
      for (int x = r.x1; x <= r.x2; ++x) m.clear_dirty(x, y);
  }
  void refresh_cursor(terminal::screen::ScreenModel&, const terminal::screen::CursorState&,
                      const terminal::screen::CursorState&) override {}
  std::vector<terminal::screen::CellRect> TakeRects() {
    std::vector<terminal::screen::CellRect> r;
    r.swap(rects);
    return r;
  }
  std::vector<terminal::screen::CellRect> rects;
};

class RecordingUi : public SessionUi {
 public:
  void SetEmulationItemEnabled(bool enabled) override { emulationItemEnabled = enabled; }
  bool EmulationOn() const override { return emulation; }
  void PlaySound(SystemSound sound) override { sounds.push_back(int(sound)); }
  std::string Sounds() const {
    std::string s;
    for (int v : sounds) s += (s.empty() ? "" : " ") + std::to_string(v);
    return s;
  }
  bool emulationItemEnabled = true;
  bool emulation = true;
  std::vector<int> sounds;
};

struct InterpreterFixture {
  struct Options {
    int cols = 80, rows = 25;
    int serverType = kServerTelnet;
    bool extended = false;
    std::string startScript;
    bool showScript = false;
    bool closeAfterExec = true;
    bool emulation = true;
    bool render = true;
    // Draws instead of the recording renderer (when render is on).
    terminal::screen::ScreenRenderer* renderer = nullptr;
  };

  explicit InterpreterFixture(const Options& o)
      : core(o.cols, o.rows),
        screen(core.screen()),
        state(core.state()),
        commands(core.commands()) {
    settings.serverType = o.serverType;
    settings.startScript = o.startScript;
    settings.showScript = o.showScript;
    settings.closeHaldenAfterExec = o.closeAfterExec;
    settings.workingDir = "/work/dir";
    state.extended_mode.store(o.extended);
    ui.emulation = o.emulation;
    if (o.render) screen.set_renderer(o.renderer ? o.renderer : &renderer);
    screen.clear_screen(o.rows - 1, 7);
    screen.EndScrOut();
    renderer.TakeRects();
    thread = &core.Connect(link, frontEnd, settings, &ui);
  }
  // The reader goes first: it works with the parts below.
  ~InterpreterFixture() { core.Disconnect(); }

  terminal::core::TerminalCore core;
  terminal::screen::ScreenModel& screen;
  RecordingRenderer renderer;
  FakeLink link;
  HeadlessFrontEnd frontEnd;  // runs hand-overs at once on the calling thread
  SessionSettings settings;
  SessionState& state;
  CommandTable& commands;
  RecordingUi ui;
  TImpThread* thread;
};

}  // namespace terminal::session
