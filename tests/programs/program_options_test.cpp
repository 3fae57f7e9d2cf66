// The programs' --help and --version, run as a user runs them: they answer
// on standard output and end at once, without a display (a GUI program that
// made its window first would fail here), and a bad option value is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct Outcome {
  int code = -1;
  std::string out;
};

// Runs a program from this test's folder with no display to connect to;
// one that does not end by itself is stopped after two minutes.
Outcome RunProgram(const std::string& program, const std::string& args) {
  const std::string dir = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 120 '" + dir + "/" + program + "' " + args + " 2>/dev/null";
  Outcome o;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return o;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) o.out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return o;
}

TEST(ProgramOptions, HelpVersionAndBadValues) {
  struct Case {
    const char* program;
    const char* args;
    int code;
    std::string out;  // the start of standard output
  } cases[] = {
      {"morvex", "--help", 0, "Использование: morvex [Morva.ini]"},
      {"morvex", "--version", 0, "Morvex 5.4\n"},
      {"vidette", "--help", 0, "Использование: vidette ФАЙЛ"},
      {"vidette", "--version", 0, "vidette " HALDEN_VERSION "\n"},
      {"pavane", "--help", 0, "Использование: pavane МЬЮТЕКС"},
      {"pavane", "--version", 0, "pavane 3.7\n"},
      {"vestrel-reg", "--version", 0, "vestrel-reg " HALDEN_VERSION "\n"},
      {"halden-demo-host", "--help", 0, "usage: halden-demo-host"},
      {"halden-demo-host", "--version", 0, "halden-demo-host " HALDEN_VERSION "\n"},
      {"halden-demo-host", "--port abc", 2, ""},
      {"halden-demo-host", "--port 12x", 2, ""},
      {"halden-demo-host", "--port 70000", 2, ""},
      {"halden-demo-host", "--type two", 2, ""},
  };
  for (const Case& c : cases) {
    const Outcome o = RunProgram(c.program, c.args);
    EXPECT_EQ(o.code, c.code) << c.program << " " << c.args;
    EXPECT_EQ(o.out.substr(0, c.out.size()), c.out) << c.program << " " << c.args;
  }
}

}  // namespace
