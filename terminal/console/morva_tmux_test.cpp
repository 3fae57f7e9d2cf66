// morva used as a person uses it: inside tmux against the demo host, keys
// sent with send-keys and the screen read with capture-pane.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/process.h"
#include "terminal/console/morva_run_fixture.h"
#include "tests/sanitizer_log.h"
#include "tests/scoped_env.h"
#include "tests/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Each test runs two programs that meet through one Morva.ini in the test's folder: SetUp starts
// the demo host on it, and the test then starts morva in a tmux session with the same file. Keys
// and screens go through Tmux, and since drawing is asynchronous, expected text is polled for with
// Shows.
class MorvaInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before any program is started, because the tmux server inherits this process's
    // environment and passes it on to morva.
    sanitizers_ = terminal::console::testing::IsolateMorvaRun(env_, dir_);
    ::unsetenv("TMUX");
    platform::LaunchResult started;
    host_ = platform::Process::Start(
        {platform::ExecutableDir() + "halden-demo-host", "--type", "1", "--ini", Ini()}, {},
        started);
    ASSERT_TRUE(started.started) << started.message;
    // morva reads its port from this file, so no test may start it before the line is there.
    ASSERT_TRUE(Until([&] { return tests::ReadFile(Ini()).find("PORT=") != std::string::npos; }));
  }
  void TearDown() override {
    Tmux("kill-server");
    host_.Terminate();
    // Read last, after the tmux server and the host have been told to end.
    EXPECT_EQ(sanitizers_->Reports(), "");
  }

  std::string Ini() const { return dir_.File("Morva.ini"); }

  // Runs a tmux command on the test's own server; its output.
  std::string Tmux(const std::string& args) {
    // The private socket and the empty configuration keep the user's own tmux sessions and
    // settings out of the test; with 2>&1, tmux's errors land in the returned text.
    const std::string command =
        "tmux -S " + dir_.File("tmux.sock") + " -f /dev/null " + args + " 2>&1";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
      ::pclose(p);
    }
    return out;
  }
  std::string Screen() { return Tmux("capture-pane -p -t morva"); }
  bool Until(const std::function<bool()>& done) {
    // The condition is tried at once, then again after each 50 ms sleep, until 30 seconds have
    // passed.
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(50ms))
      if (done()) return true;
    return false;
  }
  bool Shows(const std::string& text) {
    return Until([&] { return Screen().find(text) != std::string::npos; });
  }

  tests::TempDir dir_;
  tests::ScopedEnv env_;
  std::unique_ptr<tests::SanitizerLog> sanitizers_;
  platform::Process host_;
};

TEST_F(MorvaInTmux, WorksAgainstTheDemoHostAndGivesTheTerminalBack) {
  // The shell of popen turns \$? into $?, so the pane's shell expands it after morva ends;
  // unescaped, it would be expanded before morva ran. The sleep keeps the pane open for reading
  // the final screen.
  Tmux("new-session -d -s morva -x 80 -y 25 \"cd " + dir_.path() + " && " +
       platform::ExecutableDir() + "morva " + Ini() + "; echo EXIT=\\$?; sleep 600\"");
  ASSERT_TRUE(Shows("Нажмите Enter")) << Screen();
  EXPECT_NE(Tmux("display -p -t morva '#{alternate_on}'").find('1'), std::string::npos);

  Tmux("send-keys -t morva Enter");
  ASSERT_TRUE(Shows("Главное меню")) << Screen();
  EXPECT_NE(Screen().find("80x25"), std::string::npos);

  Tmux("send-keys -t morva Enter");
  ASSERT_TRUE(Shows("1001  ООО Северный лес")) << Screen();

  // The window grows: the host learns the new size and draws for it.
  Tmux("resize-window -t morva -x 100 -y 30");
  ASSERT_TRUE(Shows("100x30")) << Screen();

  Tmux("send-keys -t morva Escape");
  ASSERT_TRUE(Shows("Главное меню")) << Screen();
  Tmux("send-keys -t morva Up");
  Tmux("send-keys -t morva Enter");
  ASSERT_TRUE(Shows("EXIT=0")) << Screen();
  // Reads as alternate screen off (0), cursor visible (1), mouse reports off (0).
  EXPECT_NE(
      Tmux("display -p -t morva '#{alternate_on}#{cursor_flag}#{mouse_any_flag}'").find("010"),
      std::string::npos);
}

}  // namespace
