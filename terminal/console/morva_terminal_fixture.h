// The console terminal run as a person's terminal window runs it, for
// tests: morva in a pseudo-terminal whose output a terminal emulator reads
// back, against a host on 127.0.0.1 that the test plays byte by byte, with
// private runtime, settings and print folders.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/codepage.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/settings_store.h"
#include "print/style/style_layout.h"
#include "terminal/console/morva_run_fixture.h"
#include "tests/pty/pty_terminal.h"
#include "tests/sanitizer_log.h"
#include "tests/scoped_env.h"
#include "tests/temp_dir.h"
#include "tools/testhost/test_host.h"

namespace morva_testing {

using namespace std::chrono_literals;
constexpr auto kWait = 20s;
constexpr char kEsc = 27;
constexpr int kCols = 80, kRows = 25;

// A host that keeps each connection open until the test lets it go; the
// test reads and writes on the connection itself.
class HeldHost {
 public:
  HeldHost()
      : listener_([this](testhost::Peer& peer, int) {
          std::unique_lock<std::mutex> g(mutex_);
          peer_ = &peer;
          changed_.notify_all();
          changed_.wait(g, [this] { return released_; });
          peer_ = nullptr;
        }) {}
  ~HeldHost() {
    {
      std::lock_guard<std::mutex> g(mutex_);
      released_ = true;
    }
    changed_.notify_all();
    listener_.Stop();
  }
  int port() const { return listener_.port(); }
  // The terminal's connection, once it is there.
  testhost::Peer& peer() {
    std::unique_lock<std::mutex> g(mutex_);
    if (!changed_.wait_for(g, kWait, [this] { return peer_ != nullptr; }))
      throw std::runtime_error("the terminal did not connect");
    return *peer_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  testhost::Peer* peer_ = nullptr;
  bool released_ = false;
  testhost::Listener listener_;
};

class MorvaTerminal : public ::testing::Test {
 protected:
  void SetUp() override { sanitizers_ = terminal::console::testing::IsolateMorvaRun(env_, dir_); }

  void TearDown() override {
    // The program must end on SIGTERM, for its sanitizer report.
    if (term_ && term_->WaitExit(0) < 0) {
      ::kill(term_->pid(), SIGTERM);
      EXPECT_GE(term_->WaitExit(), 0);
    }
    EXPECT_EQ(sanitizers_->Reports(), "");
  }

  // Starts morva with a Morva.ini that points at the host. `extra` holds
  // lines of section main, which win over the test's defaults (the first
  // of two keys counts), and then further sections.
  void Start(const std::string& extra = "", bool kitty = false, int cols = kCols,
             int rows = kRows) {
    std::size_t sections = extra.rfind('[', 0) == 0 ? 0 : extra.find("\n[");
    if (sections == std::string::npos)
      sections = extra.size();
    else if (sections > 0)
      ++sections;
    const std::string main = extra.substr(0, sections), rest = extra.substr(sections);
    std::ofstream(dir_.File("Morva.ini")) << "[main]\n"
                                          << main << "SERVER=127.0.0.1\nPORT=" << host_.port()
                                          << "\nNO_DALAY=1\nSHOW_PICTURE=0\nSAVE_POS=0\n"
                                          << rest;
    term_ = std::make_unique<tests::PtyTerminal>(
        std::vector<std::string>{platform::ExecutableDir() + "morva", dir_.File("Morva.ini")}, cols,
        rows);
    term_->AnswerKeyboardQuery(kitty);
  }

  testhost::Peer& host() { return host_.peer(); }
  tests::PtyTerminal& term() { return *term_; }

  bool ScreenShows(int row, const std::string& text) {
    return term_->PumpUntil([&] { return term_->RowText(row).find(text) != std::string::npos; });
  }
  // Extended mode, with the terminal's answer to a command that replies
  // to be sure it has read everything before.
  void EnterExtendedMode() {
    host().Send(std::string("\0\x01\0\x3e", 4));
    ASSERT_TRUE(host().Expect("3.14\x1b", kWait));
  }
  // Types keys, then a marker; returns what the host received before the
  // marker's message. A lone ESC is the Esc key only once the terminal has
  // sent nothing after it for a while: the marker then comes later (should
  // it come too soon, ESC and the marker are Alt with the marker's key).
  std::string Typed(const std::string& keys, bool extended) {
    term_->Send(keys);
    if (!keys.empty() && keys.back() == kEsc) std::this_thread::sleep_for(300ms);
    term_->Send("z");
    auto got = host().ReadUntil(extended ? "+z\x1b" : "z", kWait);
    return got ? *got : "<nothing>";
  }
  // Types keys that send `message`: true when it arrives with nothing
  // before it.
  bool Sends(const std::string& keys, const std::string& message) {
    term_->Send(keys);
    auto got = host().ReadUntil(message, kWait);
    return got && got->empty();
  }
  static std::string Cp866(const std::string& utf8) {
    return platform::FromUtf8(platform::CodePage::Cp866, utf8);
  }

  tests::TempDir dir_;
  tests::ScopedEnv env_;
  std::unique_ptr<tests::SanitizerLog> sanitizers_;
  HeldHost host_;
  std::unique_ptr<tests::PtyTerminal> term_;
};

}  // namespace morva_testing
