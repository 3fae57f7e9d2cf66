// Every GUI program opens its window under a Wayland compositor (weston,
// headless, started here), as on a desktop that runs Wayland: the program
// names its window (xdg_toplevel.set_title, read from the client side of
// the protocol that WAYLAND_DEBUG writes), hands the compositor a drawn
// buffer, keeps running, and says nothing on standard error about what
// Wayland does not let it do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/named_mutex.h"
#include "tests/cups/cups_server.h"
#include "tests/temp_dir.h"
#include "tests/watched_program.h"
#include "tests/weston/weston_server.h"

namespace {

using namespace std::chrono_literals;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A program started with its standard error in a file.
class Started {
 public:
  Started(const std::vector<std::string>& argv, const std::string& folder, const std::string& log) {
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 2);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      if (chdir(folder.c_str()) != 0) _exit(126);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~Started() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool Running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

class WaylandWindowsTest : public ::testing::Test {
 protected:
  WaylandWindowsTest() {
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    setenv("VESTREL_REGISTRY", dir.File("registry.sqlite").c_str(), 1);
    setenv("WAYLAND_DISPLAY", (weston.runtime_dir() + "/" + weston.socket()).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    setenv("WAYLAND_DEBUG", "client", 1);
    unsetenv("DISPLAY");
  }
  ~WaylandWindowsTest() override { unsetenv("WAYLAND_DEBUG"); }

  tests::WestonServer weston;
  tests::TempDir dir;
};

TEST_F(WaylandWindowsTest, EveryProgramOpensItsWindow) {
  tests::CupsServer cups;
  std::ofstream(dir.File("prev.txt")) << "Счёт\r\n";
  const char* const mutex = "Morva:4343";
  // glimmer shows while another process holds its mutex.
  platform::Process holder = tests::HoldInAnotherProcess(mutex);
  const std::string bin =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
  const std::string key = "Software\\Vestrel\\Morva\\ver_5.4\\";
  struct Case {
    std::vector<std::string> argv;
    std::string title;
  } cases[] = {
      {{bin + "pavane", "NOSINHRO", "3.7", key, "Печать~отчёта", "2", "2"}, "Печать отчёта"},
      {{bin + "vidette", "prev.txt", key, "1"}, "Предварительный просмотр"},
      {{bin + "glimmer", mutex, "Telnet_для_Halden", "Подождите", "Версия_3.14"}, "Form1"},
      {{bin + "quillon-client", "127.0.0.1", "1", "report", "1", "600", "8.0"},
       "Quillon Клиент для сервера печатных форм"},
      {{bin + "quillon-designer", "data.txt", "form.xml", "6.4"},
       "Quillon Дизайнер шаблонов печатных форм"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv[0]);
    const std::string log = dir.File(std::filesystem::path(c.argv[0]).filename().string() + ".log");
    Started program(c.argv, dir.path(), log);
    const std::string named = "set_title(\"" + c.title + "\")";
    std::string said;
    const auto end = std::chrono::steady_clock::now() + 60s;
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < end && program.Running()) {
      std::this_thread::sleep_for(20ms);
      said = ReadAll(log);
      const std::size_t at = said.find(named);
      // A buffer attached to a surface after the window got its name: the
      // window has been drawn and handed to the compositor.
      shown = at != std::string::npos && said.find("attach(wl_buffer@", at) != std::string::npos;
    }
    EXPECT_TRUE(shown) << said.substr(0, 4000);
    EXPECT_TRUE(program.Running());
    // Everything on standard error is the protocol trace; a warning of Qt's
    // Wayland platform would be a line of its own.
    std::istringstream lines(ReadAll(log));
    for (std::string line; std::getline(lines, line);)
      EXPECT_EQ(line.find("qt.qpa"), std::string::npos) << line;
  }
  holder.Terminate(100);
}

}  // namespace
