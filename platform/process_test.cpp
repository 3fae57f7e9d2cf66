/*
 * Checks the splitting of command lines, the lookup of programs, and the starting and ending of
 * real children. The children are mostly platform-test-child, a helper expected beside the test
 * executable, which is told by its first argument what to do. Where a test needs to know what the
 * child saw, the child writes it to a file in the test's own folder and the test compares the
 * text. Run always waits for the child, so such a file is complete when it is read.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/test_support.h"

namespace platform {
namespace {

using testing::PrivateFolderTest;
using testing::ReadWhole;
using testing::WaitForFile;
using Words = std::vector<std::string>;

struct SplitCase {
  const char* line;
  Words words;
};

// Each row pairs a raw line with the words expected from it. In a\\\"b c\\d the three backslashes
// before the quote shrink to one and the quote is literal, while the two before d stay two.
TEST(SplitCommandLine, FollowsTheWindowsRules) {
  const SplitCase cases[] = {
      {R"(Pavane.exe Print_Menu1 3.7 Software\Vestrel\Morva\ver_5.4\ Выбор~принтера 1)",
       {"Pavane.exe", "Print_Menu1", "3.7", R"(Software\Vestrel\Morva\ver_5.4\)", "Выбор~принтера",
        "1"}},
      {R"(Vidette.exe prev.txt Software\Vestrel\Morva\ver_5.4\ 3.7 )",
       {"Vidette.exe", "prev.txt", R"(Software\Vestrel\Morva\ver_5.4\)", "3.7"}},
      {"  prog \t a\tb  ", {"prog", "a", "b"}},
      {R"(prog "two words" plain)", {"prog", "two words", "plain"}},
      {R"("C:\Program Files\X\x.exe" arg)", {R"(C:\Program Files\X\x.exe)", "arg"}},
      {R"(prog "" x)", {"prog", "", "x"}},
      {R"(prog ab"c d"e)", {"prog", "abc de"}},
      {R"(prog a\"b)", {"prog", R"(a"b)"}},
      {R"(prog "a\\" b)", {"prog", R"(a\)", "b"}},
      {R"(prog a\\\"b c\\d)", {"prog", R"(a\"b)", R"(c\\d)"}},
      {R"(prog "say ""hi""")", {"prog", R"(say "hi")"}},
      {R"(prog "open to the end)", {"prog", "open to the end"}},
      {R"(C:\dir\prog.exe C:\dir\)", {R"(C:\dir\prog.exe)", R"(C:\dir\)"}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
}

class ProcessTest : public PrivateFolderTest {
 protected:
  // An executable file `name` with `text` in folder `dir`.
  std::string MakeFile(const std::string& dir, const std::string& name, const std::string& text,
                       mode_t mode) {
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/" + name;
    // The stream is a temporary and closes at the end of this statement. A script still open for
    // writing could fail to start with ETXTBSY.
    std::ofstream(path) << text;
    // A file made by ofstream has no execute bit, and chmod sets the mode exactly, whatever the
    // umask.
    chmod(path.c_str(), mode);
    return path;
  }

  // Runs `line` (a command line starting platform-test-child) and waits.
  LaunchResult Run(const std::string& line, LaunchOptions opts = {}) {
    // opts is a copy, so the caller's options keep their own wait value.
    opts.wait = true;
    LaunchResult r = Launch(line, opts);
    EXPECT_TRUE(r.started) << line << ": " << r.message;
    return r;
  }

  // Spelled in lower case because ResolveProgram looks beside the executable for the lower-cased
  // name only.
  const std::string child_ = ExecutableDir() + "platform-test-child";
};

TEST_F(ProcessTest, ResolvesWindowsProgramNamesBesideTheExecutableThenOnPath) {
  for (const char* word : {"platform-test-child", "Platform-Test-Child.EXE",
                           "PLATFORM-TEST-CHILD.exe", "platform-test-child.Exe"})
    EXPECT_EQ(ResolveProgram(word), child_) << word;

  const std::string bin = Path("bin");
  const std::string tool = MakeFile(bin, "mytool", "#!/bin/sh\n", 0755);
  // Found only in the second pass over PATH, with the spelling as given, since no cameltool
  // exists.
  const std::string camel = MakeFile(bin, "CamelTool", "#!/bin/sh\n", 0755);
  MakeFile(bin, "plain", "not a program", 0644);
  const char* oldPath = getenv("PATH");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = oldPath ? oldPath : "";
  // The two leading colons make empty entries, which the search must skip, and the last folder
  // does not exist.
  setenv("PATH", ("::" + bin + ":/nonexistent").c_str(), 1);
  EXPECT_EQ(ResolveProgram("MyTool.exe"), tool);
  EXPECT_EQ(ResolveProgram("CamelTool"), camel);
  EXPECT_EQ(ResolveProgram("plain"), "");
  EXPECT_EQ(ResolveProgram("no-such-program.exe"), "");
  EXPECT_EQ(ResolveProgram(".exe"), "");
  EXPECT_EQ(ResolveProgram(""), "");
  setenv("PATH", saved.c_str(), 1);
}

TEST_F(ProcessTest, UsesAWordWithASlashAsAPath) {
  const std::string bin = Path("bin");
  const std::string tool = MakeFile(bin, "tool", "#!/bin/sh\n", 0755);
  EXPECT_EQ(ResolveProgram(bin + "/tool"), tool);
  // Neither Tool.exe nor Tool exists, so the word comes back as it was given.
  EXPECT_EQ(ResolveProgram(bin + "/Tool.exe"), bin + "/Tool.exe");  // case kept in paths
  EXPECT_EQ(ResolveProgram(bin + "/tool.exe"), tool);
  EXPECT_EQ(ResolveProgram(R"(sub\dir\prog.exe)"), "sub/dir/prog.exe");
  EXPECT_EQ(ResolveProgram("./missing"), "./missing");
}

TEST_F(ProcessTest, PassesQuotedArgumentsWithBlanksToAProgramBesideTheExecutable) {
  const std::string out = Path("args");
  const LaunchResult r =
      Run("Platform-Test-Child.EXE args \"" + out + "\" \"two words\" plain \"\" C:\\dir\\");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_GT(r.pid, 0);
  EXPECT_EQ(ReadWhole(out), child_ + "\ntwo words\nplain\n\nC:\\dir\\\n");
}

TEST_F(ProcessTest, ReportsTheExitCode) {
  EXPECT_EQ(Run("platform-test-child exit 7").exitCode, 7);
  EXPECT_EQ(Run("platform-test-child exit 0").exitCode, 0);
}

TEST_F(ProcessTest, AMissingProgramIsNotStarted) {
  LaunchResult r = Launch("no-such-program-here.exe arg", {});
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error, ENOENT);
  EXPECT_NE(r.message.find("no-such-program-here.exe"), std::string::npos) << r.message;
  EXPECT_EQ(r.pid, -1);

  // A word with a slash is not searched for, so this ENOENT comes from the spawn and not from the
  // lookup as above.
  Process::Start({Path("nowhere/prog")}, {}, r);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error, ENOENT);

  // A blank line splits into no words, which Start refuses as EINVAL before it looks for any
  // program.
  r = Launch("   ", {});
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error, EINVAL);
}

TEST_F(ProcessTest, AFileThatCannotRunIsNotStartedAndNoShellTriesIt) {
  // Mode 0644 still gets past ResolveProgram, which returns paths unchecked; the refusal comes
  // from the exec.
  const std::string text = MakeFile(Path("bin"), "text", "echo hello > was-run\n", 0644);
  LaunchResult r;
  Process::Start({text}, {}, r);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error, EACCES);
  EXPECT_FALSE(r.message.empty());

  // Executable but neither a binary nor a script with "#!": Windows would
  // refuse it too, and no shell runs it here.
  chmod(text.c_str(), 0755);
  LaunchOptions opts;
  // A shell running the text would create was-run in its current folder, so that folder is set to
  // the one examined below.
  opts.workingDir = dir_;
  Process::Start({text}, opts, r);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error, ENOEXEC);
  EXPECT_FALSE(std::filesystem::exists(Path("was-run")));
}

TEST_F(ProcessTest, AppliesTheWorkingDirectory) {
  const std::string work = Path("work dir");
  std::filesystem::create_directories(work);
  LaunchOptions opts;
  opts.workingDir = work;
  // ../cwd is relative to the child's folder, so the file appears at Path("cwd") only if the child
  // really started in work.
  Run("platform-test-child cwd ../cwd", opts);
  EXPECT_EQ(ReadWhole(Path("cwd")), std::filesystem::canonical(work).string());

  opts.workingDir = Path("missing");
  opts.wait = true;
  // Launch is called directly because Run expects every start to succeed.
  LaunchResult r = Launch("platform-test-child exit 0", opts);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error, ENOENT);
  // ENOENT alone would look like a missing program, so the message has to name the folder.
  EXPECT_NE(r.message.find(opts.workingDir), std::string::npos) << r.message;
}

TEST_F(ProcessTest, AChildStartsWithCleanSignalsStdinAndDescriptors) {
  // What the caller set for itself must not reach the child.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &old), 0);
  struct sigaction ignore {
  }, oldInt{};
  ignore.sa_handler = SIG_IGN;
  // An ignored signal stays ignored across exec, unlike a handler, so the child sees the default
  // only if the spawn resets it.
  sigaction(SIGINT, &ignore, &oldInt);
  const int leaked = open("/dev/zero", O_RDONLY);  // without close-on-exec

  LaunchOptions opts;
  opts.noWindow = true;
  Run("platform-test-child state " + Path("state"), opts);

  close(leaked);
  sigaction(SIGINT, &oldInt, nullptr);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  // An empty list after fds= means that the descriptor opened above did not get through.
  EXPECT_EQ(ReadWhole(Path("state")), "blocked=0 sigint=default stdin=/dev/null fds=");
}

TEST_F(ProcessTest, TerminateEndsASleepingChild) {
  LaunchResult r;
  Process p = Process::Start({"platform-test-child", "sleep", "60000"}, {}, r);
  ASSERT_TRUE(r.started) << r.message;
  EXPECT_TRUE(p.Running());
  p.Terminate();
  EXPECT_FALSE(p.Running());
  // Terminate has already reaped the child, so Wait returns the stored status, 128 + 15 = 143.
  EXPECT_EQ(p.Wait(), 128 + SIGTERM);
}

TEST_F(ProcessTest, TerminateKillsAChildThatIgnoresTheRequest) {
  LaunchResult r;
  Process p = Process::Start({"platform-test-child", "stubborn", Path("ready")}, {}, r);
  ASSERT_TRUE(r.started) << r.message;
  // SIGTERM must not arrive before the child has begun to ignore it, or it would die of that
  // signal and the expected SIGKILL would never be sent.
  ASSERT_EQ(WaitForFile(Path("ready")), "ready");
  p.Terminate(50);
  EXPECT_EQ(p.Wait(), 128 + SIGKILL);
}

TEST_F(ProcessTest, ALaunchWithoutWaitLeavesNoZombie) {
  LaunchResult r = Launch("platform-test-child exit 3");
  ASSERT_TRUE(r.started) << r.message;
  // Nobody waited, so the exit code 3 is not reported and the field keeps its initial value.
  EXPECT_EQ(r.exitCode, -1);
  // A zombie keeps its /proc entry until reaped.
  const std::string entry = "/proc/" + std::to_string(r.pid);
  // Reaping happens on another thread at no fixed time, so the entry is polled, with a limit that
  // keeps a failure from hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::filesystem::exists(entry) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(ProcessTest, AMovedProcessKeepsItsChild) {
  LaunchResult r;
  Process a = Process::Start({"platform-test-child", "exit", "4"}, {}, r);
  ASSERT_TRUE(r.started);
  Process b = std::move(a);
  // The moved-from object must give up the pid, or two objects would try to reap one child.
  EXPECT_EQ(a.pid(), -1);
  EXPECT_EQ(a.Wait(), -1);
  EXPECT_EQ(b.pid(), r.pid);
  EXPECT_EQ(b.Wait(), 4);
  // The second call cannot ask the kernel again and must return the stored status.
  EXPECT_EQ(b.Wait(), 4);
}

}  // namespace
}  // namespace platform
