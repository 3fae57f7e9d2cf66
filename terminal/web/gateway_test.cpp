// The gateway on loopback against a host played by the test: what a page
// gets, what the host gets from the page's keys, re-attaching after a
// dropped connection, the limits and refused origins.
#include "terminal/web/gateway.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "terminal/screen/input/key_table.h"
#include "terminal/web/screen_frame.h"
#include "terminal/web/testing/page_client.h"
#include "tests/scoped_env.h"
#include "tests/temp_dir.h"
#include "tools/testhost/test_host.h"

namespace terminal::web {
namespace {

using namespace std::chrono_literals;
namespace vk = terminal::screen::vk;

// A host that greets each connection and keeps it open; the test reads what
// the terminal sent on the latest one.
class GreetingHost {
 public:
  explicit GreetingHost(std::string greeting)
      : greeting_(std::move(greeting)), listener_([this](testhost::Peer& peer, int) {
          peer.Send(greeting_);
          std::unique_lock<std::mutex> g(mutex_);
          peers_.push_back(&peer);
          changed_.notify_all();
          changed_.wait(g, [&] { return released_ || peer.closed(); });
          peers_.erase(std::find(peers_.begin(), peers_.end(), &peer));
        }) {}
  ~GreetingHost() {
    {
      std::lock_guard<std::mutex> g(mutex_);
      released_ = true;
    }
    changed_.notify_all();
    listener_.Stop();
  }
  int port() const { return listener_.port(); }
  int connections() const { return listener_.connections(); }
  // The newest connection, once there.
  testhost::Peer& peer() {
    std::unique_lock<std::mutex> g(mutex_);
    if (!changed_.wait_for(g, 20s, [&] { return !peers_.empty(); }))
      throw std::runtime_error("the gateway did not connect");
    return *peers_.back();
  }

 private:
  std::string greeting_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<testhost::Peer*> peers_;
  bool released_ = false;
  testhost::Listener listener_;
};

class GatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Set("XDG_RUNTIME_DIR", dir_.path());
    env_.Set("VESTREL_REGISTRY", dir_.File("registry.sqlite"));
    env_.Set("CUPS_SERVER", dir_.File("no-cups.sock"));
  }

  void StartGateway(RegistryLimits limits = {}, std::vector<std::string> origins = {}) {
    std::ofstream(dir_.File("Morva.ini"))
        << "[main]\nSERVER=127.0.0.1\nPORT=" << host_.port() << "\nSERVER_TYPE=1\nNO_DALAY=1\n";
    GatewayConfig config;
    config.address = "127.0.0.1";
    config.port = 0;
    config.iniPath = dir_.File("Morva.ini");
    config.stateFolder = dir_.File("state");
    config.limits = limits;
    config.allowedOrigins = std::move(origins);
    gateway_ = std::make_unique<Gateway>(config);
    gateway_->Start();
  }

  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(gateway_->port()); }
  std::unique_ptr<PageClient> Page(const std::string& token = "") {
    return std::make_unique<PageClient>(gateway_->port(), token, Origin());
  }
  static bool Shows(PageClient& page, int row, const std::string& text) {
    return page.WaitFor([&] { return page.RowText(row).find(text) != std::string::npos; });
  }

  tests::TempDir dir_;
  tests::ScopedEnv env_;
  GreetingHost host_{"Hello from the host\r\n\x88\xe2\xae\xa3"};  // "Итог" in 866
  std::unique_ptr<Gateway> gateway_;
};

TEST_F(GatewayTest, PageGetsTheHostsScreen) {
  StartGateway();
  auto page = Page();
  ASSERT_TRUE(Shows(*page, 0, "Hello from the host"));
  ASSERT_TRUE(Shows(*page, 1, "Итог"));
  EXPECT_EQ(page->screen().cols(), 80);
  EXPECT_EQ(page->screen().rows(), 25);
  EXPECT_EQ(page->token().size(), 64u);
  EXPECT_EQ(page->screen().cursor().y, 1);
  EXPECT_EQ(page->screen().cursor().x, 4);
}

// The page's key events reach the host as the GUI terminal sends them:
// plain keys outside extended mode, the key table's messages in it.
TEST_F(GatewayTest, KeysReachTheHostAsTheTerminalSendsThem) {
  StartGateway();
  auto page = Page();
  ASSERT_TRUE(Shows(*page, 0, "Hello"));
  testhost::Peer& host = host_.peer();
  struct Case {
    unsigned mods;
    const char* code;
    const char* key;
    std::string sent;
  };
  const Case plain[] = {
      {0, "KeyA", "a", "a"},           {kModShift, "KeyA", "A", "A"},
      {0, "KeyF", "а", "\xa0"},  // Cyrillic а: 866
      {kModCtrl, "KeyC", "c", "\x03"}, {0, "ArrowUp", "ArrowUp", "\x1b[A"},
      {0, "Delete", "Delete", "\x7f"}, {0, "Enter", "Enter", "\r\0"},
  };
  for (const Case& c : plain) {
    page->SendKey(c.mods, c.code, c.key);
    EXPECT_TRUE(host.Expect(c.sent, 10s)) << c.code << " " << c.key;
  }
  // Command 1: extended mode.
  host.Send(std::string("\0\x01", 2));
  const struct {
    unsigned mods;
    const char* code;
    const char* key;
    int vk;
    unsigned flags;
  } extended[] = {
      {0, "F1", "F1", vk::kF1, 0},
      {kModShift, "F5", "F5", vk::kF1 + 4, terminal::screen::kKeyShift},
      {kModCtrl, "Home", "Home", vk::kHome, terminal::screen::kKeyCtrl},
      {kModAlt, "PageDown", "PageDown", vk::kNext, terminal::screen::kKeyAlt},
      {0, "Escape", "Escape", vk::kEscape, 0},
      {0, "ArrowLeft", "ArrowLeft", vk::kLeft, 0},
      {0, "Tab", "Tab", vk::kTab, 0},
  };
  for (const auto& c : extended) {
    // Sent again until the host has taken command 1 (the key before it
    // goes out as outside extended mode).
    const std::string want = terminal::screen::encode_key(c.vk, c.flags, 0, false);
    ASSERT_FALSE(want.empty());
    bool seen = false;
    for (int attempt = 0; attempt < 50 && !seen; ++attempt) {
      page->SendKey(c.mods, c.code, c.key);
      seen = host.Expect(want, attempt == 0 ? 2s : 200ms);
    }
    EXPECT_TRUE(seen) << c.code;
  }
  // A character in extended mode: "+" and the 866 byte.
  page->SendKey(0, "KeyF", "а");
  EXPECT_TRUE(host.Expect("+\xa0\x1b", 10s));
}

TEST_F(GatewayTest, ReloadReattachesToTheSameHostSession) {
  StartGateway();
  std::string token;
  {
    auto page = Page();
    ASSERT_TRUE(Shows(*page, 0, "Hello"));
    token = page->token();
    host_.peer().Send("\r\nmore text");
    ASSERT_TRUE(Shows(*page, 2, "more text"));
    page->Drop();
  }
  host_.peer().Send(" after the drop");
  auto again = Page(token);
  ASSERT_TRUE(Shows(*again, 2, "more text after the drop"));
  EXPECT_TRUE(Shows(*again, 0, "Hello from the host"));
  EXPECT_EQ(again->token(), token);
  EXPECT_NE(again->FindText("session", "\"resumed\":true"), "");
  EXPECT_EQ(host_.connections(), 1);
  // The host session is one: keys from the new page reach it.
  again->SendKey(0, "KeyZ", "z");
  EXPECT_TRUE(host_.peer().Expect("z", 10s));
}

// "Применить новый размер окна": the grid takes the page's size, the page
// gets it whole, and in extended mode the host hears of it as from morvex.
TEST_F(GatewayTest, AppliedWindowSizeResizesTheGridAndTellsTheHost) {
  StartGateway();
  auto page = Page();
  ASSERT_TRUE(Shows(*page, 0, "Hello"));
  testhost::Peer& host = host_.peer();
  host.Send(std::string("\0\x01", 2));
  const std::string resize = std::string{char(kMsgResize), 100, 0, 30, 0};
  bool told = false;
  // Sent again until the host's command 1 has been taken.
  for (int attempt = 0; attempt < 50 && !told; ++attempt) {
    page->Send(resize);
    if (attempt == 0) {
      ASSERT_TRUE(page->WaitFor([&] { return page->screen().cols() == 100; }));
    }
    told = host.Expect("-9\x1b", attempt == 0 ? 2s : 200ms);
    if (!told) page->Send(std::string{char(kMsgResize), 80, 0, 25, 0});
  }
  EXPECT_TRUE(told);
  EXPECT_EQ(page->screen().rows(), 30);
}

TEST_F(GatewayTest, UnknownTokenGetsANewSession) {
  StartGateway();
  auto page = Page(std::string(64, 'a'));
  ASSERT_TRUE(Shows(*page, 0, "Hello"));
  EXPECT_NE(page->token(), std::string(64, 'a'));
  EXPECT_NE(page->FindText("session", "\"resumed\":false"), "");
}

TEST_F(GatewayTest, SessionEndsAfterTheGraceTime) {
  RegistryLimits limits;
  limits.grace = 1s;
  StartGateway(limits);
  std::string token;
  {
    auto page = Page();
    ASSERT_TRUE(Shows(*page, 0, "Hello"));
    token = page->token();
    page->Drop();
  }
  testhost::Peer& host = host_.peer();
  EXPECT_TRUE(host.WaitClosed(20s));
  // Nothing of the ended session stays on the gateway: its folder goes.
  const std::string folder = dir_.File("state") + "/sessions/1";
  for (int i = 0; i < 400 && ::access(folder.c_str(), F_OK) == 0; ++i)
    std::this_thread::sleep_for(25ms);
  EXPECT_NE(::access(folder.c_str(), F_OK), 0) << folder;
  auto later = Page(token);
  ASSERT_TRUE(Shows(*later, 0, "Hello"));
  EXPECT_NE(later->token(), token);
}

TEST_F(GatewayTest, SessionLimitsRefuseMorePages) {
  RegistryLimits limits;
  limits.sessions = 2;
  limits.perAddress = 1;
  StartGateway(limits);
  auto first = Page();
  ASSERT_TRUE(Shows(*first, 0, "Hello"));
  auto second = Page();
  EXPECT_FALSE(second->WaitFor([] { return false; }, 10s));
  EXPECT_TRUE(second->closed());
  EXPECT_NE(second->FindText("refused", "С этого адреса"), "");
  EXPECT_EQ(gateway_->registry().size(), 1);
}

TEST_F(GatewayTest, OriginsAreChecked) {
  StartGateway({}, {"https://terminal.example.org"});
  const std::string port = std::to_string(gateway_->port());
  const struct {
    std::string origin;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:" + port, true},
      {"https://terminal.example.org", true},
      {"https://terminal.example.org.evil.test", false},
      {"http://127.0.0.1:1", false},
      {"null", false},
      {"", false},
  };
  for (const auto& c : cases) {
    bool connected = true;
    try {
      PageClient page(gateway_->port(), "", c.origin);
    } catch (const std::exception&) {
      connected = false;
    }
    EXPECT_EQ(connected, c.allowed) << "origin \"" << c.origin << "\"";
  }
}

// A page that sends what no page sends loses its connection; the host
// session stays for a reload.
TEST_F(GatewayTest, MalformedPageMessageEndsOnlyTheConnection) {
  StartGateway();
  auto page = Page();
  ASSERT_TRUE(Shows(*page, 0, "Hello"));
  const std::string token = page->token();
  page->Send(std::string("\x01\x00\x00\x40", 4));  // a key whose code is cut
  EXPECT_FALSE(page->WaitFor([] { return false; }, 10s));
  EXPECT_TRUE(page->closed());
  auto again = Page(token);
  EXPECT_TRUE(Shows(*again, 0, "Hello"));
  EXPECT_EQ(again->token(), token);
}

// The host's local files land in the session's own folder, whatever name
// it sends: '..' and absolute paths never leave it.
TEST(GatewayFiles, HostFilesStayInTheSessionsFolder) {
  tests::TempDir dir;
  tests::ScopedEnv env("XDG_RUNTIME_DIR", dir.path());
  env.Set("VESTREL_REGISTRY", dir.File("registry.sqlite"));
  env.Set("CUPS_SERVER", dir.File("no-cups.sock"));
  const std::string escape = dir.File("escaped.txt");
  // Extended mode, then open for writing, write a line, close; twice.
  auto write = [](const std::string& name, const std::string& text) {
    return std::string("\0\x29W", 3) + name + std::string(1, '\0') + std::string("\0\x2b", 2) +
           text + std::string(1, '\0') + std::string("\0\x2c", 2);
  };
  GreetingHost host(std::string("\0\x01", 2) + write("..\\..\\..\\escaped.txt", "one") +
                    write(escape, "two") + "done");
  std::ofstream(dir.File("Morva.ini"))
      << "[main]\nSERVER=127.0.0.1\nPORT=" << host.port() << "\nSERVER_TYPE=1\nNO_DALAY=1\n";
  GatewayConfig config;
  config.port = 0;
  config.iniPath = dir.File("Morva.ini");
  config.stateFolder = dir.File("state");
  Gateway gateway(config);
  gateway.Start();
  PageClient page(gateway.port(), "", "http://127.0.0.1:" + std::to_string(gateway.port()));
  ASSERT_TRUE(page.WaitFor([&] { return page.RowText(0).find("done") != std::string::npos; }));
  const std::string files = dir.File("state") + "/sessions/1/files/";
  EXPECT_EQ(tests::ReadFile(files + "escaped.txt"), "one");
  // The file the host wrote and closed went to the page to be saved.
  ASSERT_TRUE(page.WaitFor([&] { return !page.others().empty(); }));
  const std::string header{char(kFrameFile), 11, 0};
  EXPECT_EQ(page.others()[0], header + "escaped.txtone");
  // An absolute name means the same path beneath the folder, whose folders
  // the host has not made: nothing is written, least of all outside.
  EXPECT_FALSE(std::ifstream(files + escape.substr(1)).good());
  EXPECT_FALSE(std::ifstream(escape).good());
}

TEST(OriginAllowed, SameOriginOrListed) {
  EXPECT_TRUE(OriginAllowed("http://gw:8090", "gw:8090", {}));
  EXPECT_TRUE(OriginAllowed("https://gw", "gw", {}));
  EXPECT_FALSE(OriginAllowed("http://gw:8091", "gw:8090", {}));
  EXPECT_FALSE(OriginAllowed("http://gw:8090", "", {}));
  EXPECT_TRUE(OriginAllowed("https://proxy", "gw:8090", {"https://proxy"}));
  EXPECT_FALSE(OriginAllowed("", "gw:8090", {""}));
}

}  // namespace
}  // namespace terminal::web
