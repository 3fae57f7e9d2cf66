// The demonstration host against the real reader over a loopback socket: the
// user's keys go in as the terminal sends them, the screen is read back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tools/demo-host/demo_session_fixture.h"

namespace demohost {
namespace {

using namespace std::chrono_literals;

class DemoHostSession : public DemoSessionTest {
 protected:
  void SetUp() override {
    app.set_report_steps(3);
    StartSession();
  }
  std::uint16_t AttrAt(const std::string& utf8) {
    const int y = RowOf(utf8);
    if (y < 0) return 0;
    const auto x = screen.row_text(y).find(Cp866(utf8));
    return screen.cell(int(x), y).Attr;
  }
};

TEST_F(DemoHostSession, GreetsInPlainModeThenShowsTheMenu) {
  ASSERT_TRUE(WaitFor("Нажмите Enter"));
  EXPECT_GE(RowOf("эхо - да, без GA - да, размер окна - да"), 0);
  EXPECT_FALSE(state.extended_mode.load());
  reader.SendToHost("\r");
  ASSERT_TRUE(WaitFor("Главное меню"));
  EXPECT_TRUE(state.extended_mode.load());
  EXPECT_EQ(AttrAt(" Клиенты"), 0x2F);  // highlighted
  EXPECT_EQ(AttrAt(" Ввод платежа"), 0x1E);
  EXPECT_GE(RowOf("╔═"), 0);
  EXPECT_EQ(screen.row_text(0).substr(74), "80x25 ");
}

TEST_F(DemoHostSession, ArrowsMoveTheHighlightAndEnterOpensAForm) {
  EnterApplication();
  Key("101");  // Down
  for (auto end = std::chrono::steady_clock::now() + 10s;
       AttrAt(" Ввод платежа") != 0x2F && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(AttrAt(" Ввод платежа"), 0x2F);
  EXPECT_EQ(AttrAt(" Клиенты"), 0x1E);
  Key("13");
  ASSERT_TRUE(WaitFor("Получатель: ООО Хлебный дом"));
  Key("+1");
  Key("+2");
  Key("+5");
  Key("13");
  ASSERT_TRUE(WaitFor("Платёж на сумму 125 руб. проведён."));
  EXPECT_TRUE(screen.cursor().visible);
  EXPECT_EQ(screen.cursor().size, 80);
  Key("-1");  // Esc
  ASSERT_TRUE(WaitFor("Стрелки - выбор"));
  EXPECT_FALSE(screen.cursor().visible);
}

TEST_F(DemoHostSession, TheLongReportRunsInsideTheBusyHandshake) {
  EnterApplication();
  Key("100");  // Up three times: round to "Выход", then up to the report
  Key("100");
  Key("100");
  Key("13");
  ASSERT_TRUE(WaitFor("Готово: 1 284 проводки"));
  EXPECT_FALSE(state.HostBusy());  // declared busy (50) and done (51)
  EXPECT_GE(RowOf("███"), 0);
  Key("13");
  ASSERT_TRUE(WaitFor("Главное меню"));
}

TEST_F(DemoHostSession, AResizeReportLaysTheScreenOutAnew) {
  EnterApplication();
  screen.resize(100, 30);  // as the window does before it reports "-9"
  Key("-9");
  for (auto end = std::chrono::steady_clock::now() + 10s;
       screen.row_text(0).substr(93) != "100x30 " && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(screen.row_text(0).substr(93), "100x30 ");
  ASSERT_TRUE(WaitFor("Главное меню"));
  EXPECT_EQ(screen.row_text(29, 0, 8), Cp866(" Стрелки"));
}

TEST_F(DemoHostSession, TheClientListScrollsWithRegionScrolls) {
  EnterApplication();
  Key("13");
  ASSERT_TRUE(WaitFor("Клиенты"));
  ASSERT_TRUE(WaitFor("1001"));
  // 17 rows are visible on 25 rows; going past them scrolls the list.
  for (int i = 0; i < 18; ++i) Key("101");
  ASSERT_TRUE(WaitFor("1019"));
  EXPECT_EQ(RowOf("1001"), -1);
  EXPECT_EQ(RowOf("1003"), 4);  // the first list row
  EXPECT_EQ(AttrAt("1019"), 0x2F);
  Key("-1");
  ASSERT_TRUE(WaitFor("Главное меню"));
}

TEST_F(DemoHostSession, ExitLeavesExtendedModeAndTheHostHangsUp) {
  EnterApplication();
  Key("-1");  // Esc selects "Выход"
  Key("13");
  EXPECT_TRUE(frontEnd.WaitForClose(10s));
  EXPECT_FALSE(state.extended_mode.load());
  EXPECT_GE(RowOf("До свидания!"), 0);
}

// As the Dorne server (type 2) or the session server (type 3), the host can
// break the line on purpose; the terminal reconnects and the session goes on
// where it was.
class ResumingDemoHost : public DemoHostSession, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    settings.serverType = GetParam();
    settings.kolTr = 1;
    resuming = std::make_unique<DemoApp>(GetParam());
    if (GetParam() == session::kServerSession) {
      sessionServer = std::make_unique<testhost::SessionServer>(
          [this](testhost::Peer& peer, bool reconnected) { resuming->Serve(peer, reconnected); });
      Connect(sessionServer->port());
    } else {
      settings.dorne.password = "demo";
      dorne = std::make_unique<testhost::DorneServer>(
          "demo", [this](testhost::Peer& peer, int index) { resuming->Serve(peer, index > 0); });
      Connect(dorne->loginPort());
    }
  }
  std::unique_ptr<DemoApp> resuming;
  std::unique_ptr<testhost::SessionServer> sessionServer;
  std::unique_ptr<testhost::DorneServer> dorne;
};

TEST_P(ResumingDemoHost, ABrokenLineIsResumed) {
  EnterApplication();
  frontEnd.QueueReconnect({session::HeadlessFrontEnd::ReconnectStep::DoNow});
  Key("100");  // Up twice: "Выход", then the broken line
  Key("100");
  Key("13");
  ASSERT_TRUE(WaitFor("Связь восстановлена"));
  EXPECT_GE(RowOf("Главное меню"), 0);
  EXPECT_EQ(frontEnd.reconnectDialogs(), 1);
  if (sessionServer) {
    ASSERT_EQ(sessionServer->requests().size(), 2u);
    EXPECT_EQ(sessionServer->requests()[1].verb, "reconnect");
  } else {
    EXPECT_EQ(dorne->sessionListener().connections(), 2);
  }
  frontEnd.QueueReconnect({session::HeadlessFrontEnd::ReconnectStep::Cancel});
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, ResumingDemoHost, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Type" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace demohost
