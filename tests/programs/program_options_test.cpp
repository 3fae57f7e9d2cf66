// The programs' --help and --version, run as a user runs them: they answer
// on standard output and end at once, without a display or a terminal (a GUI
// program that made its window first would fail here, the console terminal
// that asked for its terminal first too), in the language of the locale;
// and a bad option value is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/pty/pty_terminal.h"
#include "tests/scoped_env.h"

namespace {

struct Outcome {
  int code = -1;
  std::string out;
};

std::string ProgramDir() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// Runs a program from this test's folder with no display to connect to, no
// terminal (standard output is a pipe) and only the locale variables given;
// one that does not end by itself is stopped after two minutes.
Outcome RunProgram(const std::string& locale, const std::string& program, const std::string& args) {
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANG -u LC_ALL -u LC_MESSAGES " +
      locale + " timeout 120 '" + ProgramDir() + "/" + program + "' " + args +
      " 2>/dev/null </dev/null";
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

struct Program {
  const char* name;
  std::string version;  // the whole --version line
};

const Program kPrograms[] = {
    {"morvex", "Morvex 5.4\n"},
    {"morva", "Morva 3.14\n"},
    {"pavane", "pavane 3.7\n"},
    {"vidette", "vidette " HALDEN_VERSION "\n"},
    {"glimmer", "glimmer " HALDEN_VERSION "\n"},
    {"quillon-client", "quillon-client 8.0\n"},
    {"quillon-designer", "quillon-designer 6.4\n"},
    {"quillon-server", "quillon-server " HALDEN_VERSION "\n"},
    {"vestrel-reg", "vestrel-reg " HALDEN_VERSION "\n"},
    {"halden-demo-host", "halden-demo-host " HALDEN_VERSION "\n"},
    {"morvex-web", "morvex-web " HALDEN_VERSION "\n"},
};

TEST(ProgramOptions, EveryProgramAnswersHelpAndVersionInTheLocalesLanguage) {
  struct Locale {
    const char* variables;
    const char* usage;  // how the help begins
  } locales[] = {
      {"LC_ALL=ru_RU.UTF-8", "Использование: "},
      {"LANG=ru_RU.UTF-8", "Использование: "},
      {"LC_ALL=C.UTF-8", "Usage: "},
      {"LANG=en_GB.UTF-8", "Usage: "},
      {"", "Usage: "},
  };
  for (const Program& p : kPrograms) {
    for (const Locale& l : locales) {
      const Outcome help = RunProgram(l.variables, p.name, "--help");
      EXPECT_EQ(help.code, 0) << p.name << " --help under " << l.variables;
      const std::string begin = std::string(l.usage) + p.name + " ";
      EXPECT_EQ(help.out.substr(0, begin.size()), begin)
          << p.name << " --help under " << l.variables << ":\n"
          << help.out;
      EXPECT_NE(help.out.find("--version"), std::string::npos)
          << p.name << " under " << l.variables;
    }
    const Outcome version = RunProgram("LC_ALL=ru_RU.UTF-8", p.name, "--version");
    EXPECT_EQ(version.code, 0) << p.name << " --version";
    EXPECT_EQ(version.out, p.version) << p.name << " --version";
  }
}

// In a terminal as well: the console terminal answers and ends without
// taking the terminal over or looking for its settings file.
TEST(ProgramOptions, ConsoleTerminalAnswersHelpInATerminal) {
  tests::ScopedEnv env("LC_ALL", "C.UTF-8");
  tests::PtyTerminal term({ProgramDir() + "/morva", "--help"}, 80, 25);
  EXPECT_EQ(term.WaitExit(), 0);
  EXPECT_NE(term.Output().find("Usage: morva [Morva.ini]"), std::string::npos) << term.Output();
  EXPECT_FALSE(term.AltScreen());
  EXPECT_EQ(term.Output().find("Не найден INI файл!"), std::string::npos) << term.Output();
}

TEST(ProgramOptions, BadValuesAreRefused) {
  struct Case {
    const char* program;
    const char* args;
    int code;
  } cases[] = {
      {"halden-demo-host", "--port abc", 2},
      {"halden-demo-host", "--port 12x", 2},
      {"halden-demo-host", "--port 70000", 2},
      {"halden-demo-host", "--type two", 2},
  };
  for (const Case& c : cases) {
    const Outcome o = RunProgram("", c.program, c.args);
    EXPECT_EQ(o.code, c.code) << c.program << " " << c.args;
    EXPECT_EQ(o.out, "") << c.program << " " << c.args;
  }
}

}  // namespace
