// Broken lines with a print job and a local file open: the terminal talks
// to a Dorne or session server through a TCP proxy that the test uses to
// drop the line, cut it in the middle of a command, refuse connects for a
// while or answer garbage. After the reconnect the open outputs are closed
// and nothing half-written stays (a raw job is not printed, a preview file
// is deleted and not shown), and the screen goes on with what the server
// sent; a reconnect that never succeeds ends the session the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/settings_store.h"
#include "print/testing/recording_outputs.h"
#include "print/testing/style_test_support.h"
#include "terminal/print/host_outputs.h"
#include "terminal/print/print_file_commands.h"
#include "terminal/screen/screen_model.h"
#include "terminal/session/reader/imp_thread.h"
#include "terminal/session/reader/transport_link.h"
#include "terminal/session/testing/headless_front_end.h"
#include "terminal/session/traffic_log.h"
#include "terminal/session/transport.h"
#include "tests/scoped_env.h"
#include "tests/temp_dir.h"
#include "tools/testhost/tcp_proxy.h"
#include "tools/testhost/test_host.h"

namespace terminal::print {
namespace {

namespace fs = std::filesystem;
namespace st = ::print::style;
using Z = std::string;

enum class Fault {
  Drop,           // both sides closed while the job is open
  CutMidCommand,  // the server's stream ends inside a print data argument
  GoneAndBack,    // connects refused for two attempts, then the server is back
  GarbageAnswer,  // the first reconnect is answered with garbage
  NeverBack,      // every reconnect refused until the dialog gives up
};

struct BrokenLineCase {
  const char* name;
  int serverType;
  Fault fault;
  bool preview;  // the job goes to the preview file, else raw to the queue
};

void PrintTo(const BrokenLineCase& c, std::ostream* os) { *os << c.name; }

constexpr char kAttemptStatus[] = "Соединение с сервером...";

class BrokenLineOutputs : public ::testing::TestWithParam<BrokenLineCase> {
 protected:
  BrokenLineOutputs() : store_(tmp_.File("registry.sqlite")), screen_(80, 25) {
    screen_.clear_screen(24, 7);
    env_.Set("TMPDIR", tmp_.path());
    fs::create_directories(previewDir());
    // A preview is made of a job printed with the font.
    ::print::testing::WriteCurrentStyle(store_, "Halden_Raw",
                                        {{st::kPrintTtFont, GetParam().preview ? "1" : "0"}});
    platform::RegIni ini(store_, st::SettingsKey(st::kGuiVersion));
    ini.WriteInteger(st::kAlwaysShowMenu, "", 0);
    ini.WriteInteger(st::kOutputDev, "", GetParam().preview ? 1 : 0);
  }

  std::string previewDir() const { return tmp_.File("preview"); }

  // The first session connection opens a print job and a local file and
  // writes to both; then the fault strikes. A resumed connection writes
  // "after" and ends the session.
  void Serve(testhost::Peer& p, bool resumed) {
    if (resumed) {
      p.Send(Z("\r\nafter\0\x39\x31", 11));
      p.WaitClosed();
      return;
    }
    p.Send(
        Z("\0\x01"
          "before"
          "\0\x0c"
          "Job\x1b\0",
          15));
    const auto opened = p.ReadUntil("\x1b");
    jobOpened_ = opened && opened->rfind("1", 0) == 0;
    p.Send(
        Z("\0\x29"
          "WHALF.TXT\0",
          12));
    if (!p.Expect("\x1b")) return;
    const Z written =
        Z("\0\x3b"
          "local text\0",
          13);
    const Z printed =
        Z("\0\x20"
          "first half of the job ",
          24);
    // Every fault but the cut strikes between two commands.
    const Z whole = written + printed + Z("\0", 1);
    switch (GetParam().fault) {
      case Fault::CutMidCommand:
        proxy_->CutServerStreamAfter(written.size() + printed.size());
        p.Send(written + printed + Z("second half\0\0\x0d\0", 15));
        break;
      case Fault::GoneAndBack:
        p.Send(whole);
        proxy_->Gone();
        proxy_->DropAll();
        break;
      case Fault::GarbageAnswer:
        p.Send(whole);
        proxy_->AnswerGarbage("HTTP/1.0 400 Bad Request\r\n", 1);
        proxy_->DropAll();
        break;
      case Fault::Drop:
      case Fault::NeverBack:
        p.Send(whole);
        proxy_->DropAll();
        break;
    }
    p.WaitClosed();
  }

  // Connects through the proxy and runs the reader until the session ends.
  void RunSession() {
    const BrokenLineCase& c = GetParam();
    std::unique_ptr<testhost::SessionServer> sessionServer;
    std::unique_ptr<testhost::DorneServer> dorne;
    int hostPort = 0;
    if (c.serverType == terminal::session::kServerSession) {
      sessionServer = std::make_unique<testhost::SessionServer>(
          [this](testhost::Peer& p, bool resumed) { Serve(p, resumed); });
      if (c.fault == Fault::NeverBack) sessionServer->SetReconnectReply("error: unknown session\r");
      proxy_ = std::make_unique<testhost::TcpProxy>(sessionServer->port());
      hostPort = proxy_->port();
    } else {
      dorne = std::make_unique<testhost::DorneServer>(
          "secret", [this](testhost::Peer& p, int index) { Serve(p, index > 0); });
      proxy_ = std::make_unique<testhost::TcpProxy>(dorne->sessionPort());
      // The login sends the terminal to the proxy in front of the session port.
      dorne->SetPortReply(std::to_string(proxy_->port()));
      settings_.dorne.password = "secret";
      hostPort = dorne->loginPort();
    }
    settings_.serverType = c.serverType;
    settings_.kolTr = 1;
    settings_.showSocketError = true;
    frontEnd_.QueueReconnect({terminal::session::HeadlessFrontEnd::ReconnectStep::DoNow});
    frontEnd_.OnReconnectStatus([this, &c](const std::string& status) {
      if (status == kAttemptStatus && ++attempts_ == 3 && c.fault == Fault::GoneAndBack)
        proxy_->Back();
    });

    terminal::session::Transport transport(settings_, frontEnd_, log_);
    transport.SetSleep([](int) {});
    transport.SetServer("127.0.0.1", hostPort);
    ASSERT_TRUE(transport.Connect());
    terminal::session::TransportLink link(transport);

    ::print::RecordingPrinterDevice printer;
    ::print::testing::RecordingUi ui;
    ::print::PrintStyles styles(store_, printer, ui);
    ::print::RecordingPages pages;
    auto raw = std::make_unique<::print::RecordingRaw>();
    raw_ = raw.get();
    PrintChannelConfig config;
    config.previewDir = previewDir();
    HostOutputsSetup setup(styles, store_, pages, config);
    setup.SetRawPrinter(std::move(raw))
        .SetStartPreview([this](const std::string&) { return ++previewsShown_, true; })
        .SetShowMessage([](const std::string&, const std::string&) {});
    auto outputs = std::make_unique<HostOutputs>(std::move(setup));
    terminal::session::CommandTable commands = terminal::session::StandardCommands();
    RegisterOutputCommands(commands, outputs->commands());
    auto reader =
        std::make_unique<terminal::session::TImpThread>(terminal::session::TImpThread::Parts{
            screen_, link, frontEnd_, settings_, state_, commands});
    transport.SetAfterReconnect(
        [&] { outputs->CloseAllOutputs([&] { reader->ClearHostBusy(); }); });
    reader->Start();
    EXPECT_TRUE(frontEnd_.WaitForClose(std::chrono::seconds(60)));
    reader->RequestStop();
    frontEnd_.QueueReconnect({terminal::session::HeadlessFrontEnd::ReconnectStep::Cancel});
    transport.Stop();
    transport.CloseConnection();
    reader.reset();
    localFileOpen_ = outputs->localFile().IsOpen();
    previewAtSessionEnd_ = !fs::is_empty(previewDir());
    rawPrinted_ = raw_->printed;
    outputs.reset();  // the program ends
  }

  tests::TempDir tmp_;
  tests::ScopedEnv env_;
  platform::SettingsStore store_;
  terminal::session::SessionSettings settings_;
  terminal::session::HeadlessFrontEnd frontEnd_;
  terminal::session::TrafficLog log_;
  terminal::session::SessionState state_;
  screen::ScreenModel screen_;
  std::unique_ptr<testhost::TcpProxy> proxy_;
  ::print::RecordingRaw* raw_ = nullptr;
  std::atomic<int> attempts_{0};
  int previewsShown_ = 0;
  bool localFileOpen_ = true;
  bool previewAtSessionEnd_ = false;
  std::atomic<bool> jobOpened_{false};
  int rawPrinted_ = -1;
};

TEST_P(BrokenLineOutputs, OutputsAreClosedAndNothingHalfWrittenStays) {
  const BrokenLineCase& c = GetParam();
  RunSession();
  EXPECT_EQ(screen_.row_text(0, 0, 6), "before");
  EXPECT_TRUE(jobOpened_.load()) << "the print job did not open";
  EXPECT_EQ(frontEnd_.closeMark(), terminal::session::kCloseWithoutAsking);
  EXPECT_EQ(frontEnd_.reconnectDialogs(), 1);
  EXPECT_EQ(localFileOpen_, c.fault == Fault::NeverBack) << "closed by the reconnect";
  // Without a reconnect the preview file stays until the program ends.
  EXPECT_EQ(previewAtSessionEnd_, c.fault == Fault::NeverBack && c.preview);
  EXPECT_TRUE(fs::exists(tmp_.File("HALF.TXT")));
  EXPECT_EQ(rawPrinted_, 0) << "half a raw job was printed";
  EXPECT_EQ(previewsShown_, 0) << "half a preview was shown";
  EXPECT_TRUE(fs::is_empty(previewDir())) << "a preview file stayed";
  EXPECT_FALSE(state_.HostBusy());

  const auto messages = frontEnd_.messages();
  if (c.fault == Fault::NeverBack) {
    EXPECT_EQ(screen_.row_text(1, 0, 5), "     ");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "Ошибка при чтении из сокета");
    return;
  }
  EXPECT_EQ(screen_.row_text(1, 0, 5), "after") << "the resumed session's text";
  const int expectedAttempts = c.fault == Fault::GoneAndBack     ? 3
                               : c.fault == Fault::GarbageAnswer ? 2
                                                                 : 1;
  EXPECT_EQ(attempts_.load(), expectedAttempts);
  // Each failed attempt starts the countdown again from its full length.
  const auto statuses = frontEnd_.reconnectStatuses();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "До повторного соединения 11 сек"),
            expectedAttempts);
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back(), "Связь с сервером восстановлена!");
  if (c.fault == Fault::GarbageAnswer) {
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Morvex Error");
    EXPECT_EQ(messages[0].text, "0 400 Bad Request") << "the reply from its eighth byte";
  } else {
    EXPECT_TRUE(messages.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenLineOutputs,
    ::testing::Values(
        BrokenLineCase{"SessionDropRaw", terminal::session::kServerSession, Fault::Drop, false},
        BrokenLineCase{"SessionCutPreview", terminal::session::kServerSession, Fault::CutMidCommand,
                       true},
        BrokenLineCase{"SessionGoneRaw", terminal::session::kServerSession, Fault::GoneAndBack,
                       false},
        BrokenLineCase{"SessionGarbagePreview", terminal::session::kServerSession,
                       Fault::GarbageAnswer, true},
        BrokenLineCase{"SessionNeverBackPreview", terminal::session::kServerSession,
                       Fault::NeverBack, true},
        BrokenLineCase{"DornePreviewDrop", terminal::session::kServerDorne, Fault::Drop, true},
        BrokenLineCase{"DorneCutRaw", terminal::session::kServerDorne, Fault::CutMidCommand, false},
        BrokenLineCase{"DorneGonePreview", terminal::session::kServerDorne, Fault::GoneAndBack,
                       true}),
    [](const ::testing::TestParamInfo<BrokenLineCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace terminal::print
