// The demonstration host against the real reader over a loopback socket: the
// user's keys go in as the terminal sends them, the screen is read back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "terminal/session/reader/picture_commands.h"
#include "tools/demo-host/demo_session_fixture.h"

namespace demohost {
namespace {

using namespace std::chrono_literals;

// Keeps what the picture commands store: name, type and size.
struct PictureRecorder : terminal::session::PictureCommandTarget {
  void set_picture_limits(std::optional<int> l0, std::optional<int> l1) override {
    limits = {l0.value_or(-1), l1.value_or(-1)};
  }
  void clear_picture_stores() override { stored.clear(); }
  void store_large_picture(int store, const std::string& name, const std::string& type,
                           const std::vector<std::uint8_t>& bytes) override {
    stored.push_back("large " + std::to_string(store) + " " + name + " " + type + " " +
                     Header(bytes));
  }
  void store_back_picture(const std::string& name, const std::string& type,
                          const std::vector<std::uint8_t>& bytes) override {
    stored.push_back("back " + name + " " + type + " " + Header(bytes));
  }
  void enable_project_list() override { projectList = true; }
  // A BMP's width and height, from its header.
  static std::string Header(const std::vector<std::uint8_t>& b) {
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return "not a BMP";
    auto le32 = [&](std::size_t at) {
      return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24;
    };
    return std::to_string(le32(18)) + "x" + std::to_string(le32(22)) +
           (std::size_t(le32(2)) == b.size() ? "" : " (size differs)");
  }
  std::pair<int, int> limits{0, 0};
  std::vector<std::string> stored;
  bool projectList = false;
};

class DemoHostSession : public DemoSessionTest {
 protected:
  // The picture commands, as the GUI terminal has them.
  DemoHostSession() { terminal::session::RegisterPictureCommands(core.commands(), pictures); }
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

  PictureRecorder pictures;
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

// For the console terminal the picture screen sends no picture command.
TEST_F(DemoHostSession, WithoutPicturesThePictureScreenOnlySaysWhereTheyAreShown) {
  app.set_pictures(false);
  EnterApplication();
  Key("101");
  Key("101");
  Key("13");
  ASSERT_TRUE(WaitFor("Картинки показывает графический терминал Morvex."));
  EXPECT_TRUE(pictures.stored.empty());
  EXPECT_FALSE(pictures.projectList);
  EXPECT_EQ(screen.cell(0, 1).BackPicture.str(), "");
}

TEST_F(DemoHostSession, ThePictureScreenSendsItsPicturesAndLaysThemOut) {
  EnterApplication();
  Key("101");
  Key("101");
  Key("13");
  ASSERT_TRUE(WaitFor("Логотип: вписан"));
  EXPECT_FALSE(reader.ended());
  EXPECT_EQ(pictures.limits, std::make_pair(5, 7));
  EXPECT_TRUE(pictures.projectList);
  EXPECT_EQ(pictures.stored,
            (std::vector<std::string>{"back wall BMP 32x32", "back badge BMP 96x96",
                                      "large 0 logo BMP 240x120"}));
  // The wallpaper fills the desk; the badge shows its nine places; the
  // logo's block names it in every cell with its place in the block.
  EXPECT_EQ(screen.cell(0, 1).BackPicture.str(), "wall");
  EXPECT_EQ(screen.cell(79, 23).BackPicture.str(), "wall");
  EXPECT_EQ(screen.cell(79, 23).BackPictureTransparency, 1);
  EXPECT_EQ(screen.cell(3, 3).BackPicture.str(), "badge");
  EXPECT_EQ(screen.cell(3, 3).BackPicturePlace, 2);
  EXPECT_EQ(screen.cell(5, 5).BackPicturePlace, 6);
  const int lx = (80 - 24) / 2, ly = 25 - 8 - 4;
  const auto anchor = screen.cell(lx, ly), last = screen.cell(lx + 23, ly + 7);
  EXPECT_EQ(anchor.Picture.str(), "logo");
  EXPECT_EQ(anchor.PictureCol, 1);
  EXPECT_EQ(last.PictureCol, 24);
  EXPECT_EQ(last.PictureRow, 8);
  EXPECT_EQ(anchor.PictureHAlign, 1);
  EXPECT_EQ(anchor.PictureTransparency, 2);
  EXPECT_EQ(anchor.PointerShape, -21);  // the hand
  EXPECT_EQ(screen.cell(lx, ly - 1).LineBottom, 2);
  Key("-1");
  ASSERT_TRUE(WaitFor("Главное меню"));
  EXPECT_TRUE(screen.cell(0, 1).BackPicture.empty());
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
    if (GetParam() == terminal::session::kServerSession) {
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
  frontEnd.QueueReconnect({terminal::session::HeadlessFrontEnd::ReconnectStep::DoNow});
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
  frontEnd.QueueReconnect({terminal::session::HeadlessFrontEnd::ReconnectStep::Cancel});
}

// "Выход" ends the session as the protocol does (command 57), also where
// leaving extended mode does not end the program: the terminal closes
// instead of taking the hang-up for a broken line.
TEST_P(ResumingDemoHost, ExitEndsTheSessionWithoutAReconnect) {
  settings.closeHaldenAfterExec = false;
  EnterApplication();
  frontEnd.QueueReconnect({terminal::session::HeadlessFrontEnd::ReconnectStep::DoNow});
  Key("-1");  // Esc selects "Выход"
  Key("13");
  EXPECT_TRUE(frontEnd.WaitForClose(10s));
  EXPECT_GE(RowOf("До свидания!"), 0);
  EXPECT_EQ(frontEnd.reconnectDialogs(), 0);
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, ResumingDemoHost, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Type" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace demohost
