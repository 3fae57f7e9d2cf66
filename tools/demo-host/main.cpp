// halden-demo-host: a small host application on 127.0.0.1 for trying the
// terminal. Usage:
//   halden-demo-host [--type 1|2|3] [--port N] [--ini PATH] [--password P]
//                    [--no-pictures]
// --type   the kind of server to play: 1 Telnet host (default), 2 Dorne
//          application server (login port, then a session port), 3 session
//          server that resumes a broken line;
// --port   the port to listen on (0, the default, picks a free one);
// --ini    write a Morva.ini there that points the terminal at this host;
// --password  the Dorne password (type 2), default "demo";
// --no-pictures  the picture screen only says where pictures are shown (for
//          the console terminal, which takes picture commands as data).
// It prints the port and runs until it is interrupted.
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/info_options.h"
#include "tools/demo-host/demo_app.h"
#include "tools/testhost/test_host.h"

namespace {

constexpr platform::UsageText kUsage = {
    "Использование: halden-demo-host [--type 1|2|3] [--port N] [--ini ПУТЬ] [--password П] "
    "[--no-pictures]\n"
    "Маленький хост системы Halden на 127.0.0.1, чтобы попробовать терминал.\n"
    "  --type      1 хост Telnet (по умолчанию), 2 сервер приложений Dorne, 3 сервер сеансов\n"
    "  --port      порт на 127.0.0.1 (0, по умолчанию: свободный)\n"
    "  --ini       записать туда Morva.ini, который направляет терминал на этот хост\n"
    "  --password  пароль Dorne (тип 2), по умолчанию \"demo\"\n"
    "  --no-pictures  экран картинок не шлёт картинок (для консольного терминала)\n"
    "  --help      эта справка\n"
    "  --version   версия программы\n",
    "Usage: halden-demo-host [--type 1|2|3] [--port N] [--ini PATH] [--password P] "
    "[--no-pictures]\n"
    "A small Halden host on 127.0.0.1 for trying the terminal.\n"
    "  --type      1 Telnet host (default), 2 Dorne application server, 3 session server\n"
    "  --port      the port to listen on on 127.0.0.1 (0, the default: a free one)\n"
    "  --ini       write a Morva.ini there that points the terminal at this host\n"
    "  --password  the Dorne password (type 2), default \"demo\"\n"
    "  --no-pictures  the picture screen sends no pictures (for the console terminal)\n"
    "  --help      this help\n"
    "  --version   the program's version\n"};

int Usage() {
  const std::string_view usage = platform::LocalUsage(kUsage);
  std::fwrite(usage.data(), 1, usage.size(), stderr);
  return 2;
}

// A whole decimal number within [low, high]; "abc", "12x" and "" are not.
std::optional<int> Number(const std::string& text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high)
    return std::nullopt;
  return value;
}

bool WriteIni(const std::string& path, int type, int port, const std::string& password) {
  std::ofstream ini(path);
  ini << "[main]\nSERVER=127.0.0.1\nPORT=" << port << "\nSERVER_TYPE=" << type
      << "\nNO_DALAY=1\nKOL_TR=1\nRECONNECT_TIMEOUT=30\n";
  if (type == 2)
    ini << "\n[DORNE]\nSERVER_TYPE=1\nVERSION=1\nNAMESPACE=DEMO\nPASSWORD=" << password
        << "\nSTART_PROGRAM=^DEMO\n";
  return bool(ini);
}

}  // namespace

int main(int argc, char** argv) {
  if (platform::AnswerInfoOption(argc, argv, "halden-demo-host", HALDEN_VERSION, kUsage)) return 0;
  int type = 1, port = 0;
  std::string iniPath, password = "demo";
  bool pictures = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-pictures") {
      pictures = false;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    std::optional<int> number;
    if (arg == "--type" && (number = Number(value, 1, 3)))
      type = *number;
    else if (arg == "--port" && (number = Number(value, 0, 65535)))
      port = *number;
    else if (arg == "--ini")
      iniPath = value;
    else if (arg == "--password")
      password = value;
    else
      return Usage();
  }

  demohost::DemoApp app(type);
  app.set_pictures(pictures);
  std::unique_ptr<testhost::ScriptedHost> plain;
  std::unique_ptr<testhost::DorneServer> dorne;
  std::unique_ptr<testhost::SessionServer> session;
  int terminalPort = 0;
  try {
    if (type == 1) {
      // A fresh application per connection.
      testhost::Script script;
      script.Call([type, pictures](testhost::Peer& peer) {
        demohost::DemoApp each(type);
        each.set_pictures(pictures);
        each.Serve(peer, false);
      });
      plain = std::make_unique<testhost::ScriptedHost>(script, port);
      terminalPort = plain->port();
    } else if (type == 2) {
      dorne = std::make_unique<testhost::DorneServer>(
          password, [&app](testhost::Peer& peer, int index) { app.Serve(peer, index > 0); });
      terminalPort = dorne->loginPort();
    } else {
      session = std::make_unique<testhost::SessionServer>(
          [&app](testhost::Peer& peer, bool reconnected) { app.Serve(peer, reconnected); });
      terminalPort = session->port();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "halden-demo-host: %s\n", e.what());
    return 1;
  }
  if (!iniPath.empty() && !WriteIni(iniPath, type, terminalPort, password)) {
    std::fprintf(stderr, "halden-demo-host: cannot write %s\n", iniPath.c_str());
    return 1;
  }
  std::printf("halden-demo-host: server type %d on 127.0.0.1:%d\n", type, terminalPort);
  std::fflush(stdout);

  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  int signal = 0;
  sigwait(&stop, &signal);
  return 0;
}
