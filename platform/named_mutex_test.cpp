/*
 * Checks the named mutexes from the outside: first the pure mapping from names to file stems, then
 * the locking itself between handles in one process, between threads and against child processes.
 * The fixture gives each test a folder in dir_, and the runtime folder appears as "vestrel" inside
 * it. Children report through a file that the test reads, so a test that needs a held mutex waits
 * for that file before it goes on. Most lock tests turn on two things: which handles are open at a
 * given moment, and whether the lock file still holds a pid.
 */
#include "platform/named_mutex.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/process.h"
#include "platform/test_support.h"

namespace platform {
namespace {

using testing::PrivateFolderTest;
using testing::Touch;
using testing::WaitForFile;

constexpr int kInf = NamedMutex::kInfinite;

// Sorted because a directory iterator yields entries in no defined order, while the tests compare
// whole lists; for one stem, ".lock" then sorts before ".open".
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Starts platform-test-child with the given arguments.
Process StartChild(std::vector<std::string> args) {
  args.insert(args.begin(), "platform-test-child");
  LaunchResult result;
  Process p = Process::Start(args, {}, result);
  EXPECT_TRUE(result.started) << result.message;
  return p;
}

// Runs platform-test-child to its end and returns what it wrote to `out`.
std::string RunChild(std::vector<std::string> args, const std::string& out) {
  Process p = StartChild(std::move(args));
  // The child must have ended before its file is read, or the test could see it half written. An
  // exit code of 0 also shows that the child itself met no error.
  EXPECT_EQ(p.Wait(), 0);
  return testing::ReadWhole(out);
}

struct StemCase {
  const char* name;
  const char* stem;
};

TEST(NamedMutexFileStem, MapsEveryNameToOneSafeFileName) {
  // '%' is escaped too, so "100%" becomes "100%25" and a lone "%" is left free to stand for the
  // empty name. Escaping works on bytes, not characters: each Cyrillic letter is two UTF-8 bytes
  // and so takes six characters.
  const StemCase cases[] = {
      {"Print_Menu1", "Print_Menu1"},
      {"MM_Sinhro:4711", "MM_Sinhro%3A4711"},
      {"MORVA_PLINK_LP_6000", "MORVA_PLINK_LP_6000"},
      {"a/../b", "a%2F..%2Fb"},
      {"..", ".."},
      {"Морва:1", "%D0%9C%D0%BE%D1%80%D0%B2%D0%B0%3A1"},
      {"a b\\c", "a%20b%5Cc"},
      {"100%", "100%25"},
      {"", "%"},
  };
  for (const auto& c : cases) EXPECT_EQ(NamedMutex::FileStem(c.name), c.stem) << c.name;
}

TEST(NamedMutexFileStem, CutsLongNamesWithAHashThatKeepsThemApart) {
  const std::string a(300, 'x');
  const std::string b = a + "y";
  // Mixes plain and escaped bytes so that the cut falls among escapes: 150 letters plus ten
  // escapes make 180 characters, one more escape still fits, and the stem is cut at 183. With the
  // 17-character tail that is exactly 200, and no %XX is split. The names of 'x' are cut at 181
  // and end up 198 long.
  const std::string cyrillic = std::string(150, 'a') + std::string(100, '\xD0');
  for (const std::string& name : {a, b, cyrillic}) {
    const std::string stem = NamedMutex::FileStem(name);
    EXPECT_LE(stem.size(), 200u);
    EXPECT_NE(stem.find('~'), std::string::npos);
    EXPECT_EQ(stem.find('/'), std::string::npos);
  }
  // Both names share their first 181 characters, so only the hash of the whole name tells them
  // apart. The next check pins the limit as inclusive: 200 characters stay whole, without a '~'.
  EXPECT_NE(NamedMutex::FileStem(a), NamedMutex::FileStem(b));
  EXPECT_EQ(NamedMutex::FileStem(std::string(200, 'x')), std::string(200, 'x'));
}

class NamedMutexTest : public PrivateFolderTest {};

TEST_F(NamedMutexTest, KeepsItsFilesInAPrivateRuntimeFolderAndRemovesThemWithTheLastHandle) {
  const std::string runtime = NamedMutex::RuntimeDir();
  ASSERT_EQ(runtime, dir_ + "/vestrel");
  struct stat st {};
  ASSERT_EQ(stat(runtime.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  {
    // With an unescaped '/' this name would lead out of the runtime folder; the listing of dir_
    // below shows that nothing was written beside it.
    NamedMutex first("x/../Морва:1");
    NamedMutex second("x/../Морва:1");
    ASSERT_TRUE(first.IsOpen());
    const std::string stem = NamedMutex::FileStem("x/../Морва:1");
    EXPECT_EQ(FilesIn(runtime), (std::vector<std::string>{stem + ".lock", stem + ".open"}));
    EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{"vestrel"});
  }
  // The second handle is destroyed first and cannot get the exclusive lock while the first still
  // holds its shared one, so it leaves the files alone. The first handle is then the last and
  // removes both.
  EXPECT_TRUE(FilesIn(runtime).empty());
}

TEST_F(NamedMutexTest, RefusesARuntimeFolderOthersCanWrite) {
  const std::string runtime = dir_ + "/vestrel";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  // A separate chmod because the mode given to mkdir is reduced by the umask, which would usually
  // strip the very write bits this test needs.
  ASSERT_EQ(chmod(runtime.c_str(), 0777), 0);
  EXPECT_EQ(NamedMutex::RuntimeDir(), "");
  NamedMutex m("Print_Menu1");
  EXPECT_FALSE(m.IsOpen());
  // A handle that could not open reports Failed at once, not Timeout, so callers can tell a
  // missing mutex from a busy one.
  EXPECT_EQ(m.Wait(0), MutexWait::Failed);
  EXPECT_FALSE(NamedMutex::Exists("Print_Menu1"));
}

TEST_F(NamedMutexTest, RefusesARuntimeFolderOfAnotherUser) {
  if (getuid() != 0) GTEST_SKIP() << "only root can give a folder away";
  const std::string runtime = dir_ + "/vestrel";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
  EXPECT_EQ(NamedMutex::RuntimeDir(), "");
}

TEST_F(NamedMutexTest, FallsBackToAPerUserFolderInTmp) {
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(NamedMutex::RuntimeDir(), "/tmp/vestrel-" + std::to_string(getuid()));
}

TEST_F(NamedMutexTest, HandlesInOneProcessExcludeEachOtherAndOwnershipIsRecursive) {
  NamedMutex a("MM_Sinhro:1"), b("MM_Sinhro:1");
  EXPECT_TRUE(NamedMutex::Exists("MM_Sinhro:1"));
  EXPECT_FALSE(NamedMutex::IsHeld("MM_Sinhro:1"));
  EXPECT_FALSE(a.HeldByAnother());

  EXPECT_EQ(a.Wait(0), MutexWait::Obtained);
  // Only the recursion count rises here; the file lock is not requested again. Two Release calls
  // are therefore needed below before b can get in.
  EXPECT_EQ(a.Wait(0), MutexWait::Obtained);  // recursive
  EXPECT_TRUE(a.Owned());
  // A handle's own lock does not conflict with its own query, so a sees nobody else. IsHeld opens
  // the file anew and therefore does see a's lock, even within this process.
  EXPECT_FALSE(a.HeldByAnother());
  EXPECT_TRUE(b.HeldByAnother());
  EXPECT_TRUE(NamedMutex::IsHeld("MM_Sinhro:1"));
  EXPECT_EQ(b.Wait(0), MutexWait::Timeout);
  EXPECT_EQ(b.Wait(10), MutexWait::Timeout);

  a.Release();  // one level still owned
  EXPECT_TRUE(a.Owned());
  EXPECT_EQ(b.Wait(0), MutexWait::Timeout);
  a.Release();
  EXPECT_FALSE(a.Owned());
  a.Release();                                // releasing what is not owned changes nothing
  EXPECT_EQ(b.Wait(0), MutexWait::Obtained);  // released normally: not abandoned
  EXPECT_TRUE(a.HeldByAnother());
}

TEST_F(NamedMutexTest, ClosingAnOwnedHandleReleasesIt) {
  // Opened first and kept open, so closing the owner does not remove the files. Obtained at the
  // end then proves that the owner's destructor emptied the lock file; a leftover pid would give
  // Abandoned.
  NamedMutex waiter("Print_Menu1");
  {
    NamedMutex owner("Print_Menu1");
    ASSERT_EQ(owner.Wait(kInf), MutexWait::Obtained);
    EXPECT_EQ(waiter.Wait(0), MutexWait::Timeout);
  }
  EXPECT_EQ(waiter.Wait(0), MutexWait::Obtained);
}

TEST_F(NamedMutexTest, ExistsOnlyWhileSomeHandleIsOpen) {
  // Asking opens the file without creating it, so a query cannot bring a mutex into being.
  EXPECT_FALSE(NamedMutex::Exists("Morva:77"));
  EXPECT_FALSE(NamedMutex::IsHeld("Morva:77"));
  {
    NamedMutex m("Morva:77");
    EXPECT_TRUE(NamedMutex::Exists("Morva:77"));
    EXPECT_FALSE(NamedMutex::Exists("Morva:78"));
  }
  EXPECT_FALSE(NamedMutex::Exists("Morva:77"));
}

TEST_F(NamedMutexTest, ThreadsWithTheirOwnHandlesTakeTurns) {
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  auto worker = [&] {
    // One handle per thread: the recursion count is a plain int, and a shared handle would let the
    // second thread in as a recursive owner.
    NamedMutex m("shared");
    for (int i = 0; i < 300; ++i) {
      // Odd rounds block in the kernel without limit, even rounds poll up to a deadline, so both
      // ways of waiting compete for the same lock. The 30 seconds are only a ceiling that a
      // working mutex should not reach.
      ASSERT_EQ(m.Wait(i % 2 ? kInf : 30000), MutexWait::Obtained);
      // fetch_add returns the count before the addition, so anything but 0 means the other thread
      // is inside as well. The yield that follows gives such an overlap more chance to show.
      if (inside.fetch_add(1) != 0) ++overlaps;
      std::this_thread::yield();
      inside.fetch_sub(1);
      m.Release();
    }
  };
  std::thread t1(worker), t2(worker);
  t1.join();
  t2.join();
  EXPECT_EQ(overlaps.load(), 0);
}

TEST_F(NamedMutexTest, AnotherProcessTimesOutWhileTheMutexIsHeldAndGetsItOnceReleased) {
  NamedMutex m("MORVA_PLINK_LP_6000");
  ASSERT_EQ(m.Wait(0), MutexWait::Obtained);
  const std::string out = Path("out");
  for (const char* ms : {"0", "10", "200"})
    EXPECT_EQ(RunChild({"try", "MORVA_PLINK_LP_6000", ms, out}, out), "timeout") << ms;
  EXPECT_EQ(RunChild({"probe", "MORVA_PLINK_LP_6000", out}, out), "exists=1 held=1");
  m.Release();
  // Still exists=1 because m stays open; releasing ends only the ownership.
  EXPECT_EQ(RunChild({"probe", "MORVA_PLINK_LP_6000", out}, out), "exists=1 held=0");
  EXPECT_EQ(RunChild({"try", "MORVA_PLINK_LP_6000", "0", out}, out), "obtained");
  EXPECT_EQ(m.Wait(0), MutexWait::Obtained);  // the child's normal exit released it
}

TEST_F(NamedMutexTest, WaitsTimeOutOnAMutexHeldByAnotherProcessUntilItIsReleased) {
  const std::string out = Path("held"), go = Path("go");
  Process child = StartChild({"hold", "Print_Menu1", out, go});
  // From here on the child owns the mutex. Without this wait, m could take it first and the
  // timeouts below would fail.
  ASSERT_EQ(WaitForFile(out), "obtained");

  NamedMutex m("Print_Menu1");
  EXPECT_TRUE(m.HeldByAnother());
  EXPECT_TRUE(NamedMutex::IsHeld("Print_Menu1"));
  for (int ms : {0, 1, 10, 200}) EXPECT_EQ(m.Wait(ms), MutexWait::Timeout) << ms;
  EXPECT_FALSE(m.Owned());

  Touch(go);
  // Obtained rather than Abandoned shows that the child released in the normal way and cleared its
  // pid before it dropped the lock.
  EXPECT_EQ(m.Wait(kInf), MutexWait::Obtained);
  EXPECT_EQ(child.Wait(), 0);
}

TEST_F(NamedMutexTest, AMutexWhoseHolderWasKilledIsObtainedAsAbandoned) {
  // Must be open before the holder dies: its shared lock keeps the files in place and the child
  // from being the only handle, so the child's pid outlives it.
  NamedMutex m("Morva:4711");
  const std::string out = Path("held");
  Process child = StartChild({"hold", "Morva:4711", out, "-"});
  ASSERT_EQ(WaitForFile(out), "obtained");
  EXPECT_EQ(m.Wait(0), MutexWait::Timeout);

  ASSERT_EQ(kill(child.pid(), SIGKILL), 0);
  // The kill takes effect asynchronously; once the child has been waited for, its files are closed
  // and its lock is gone. Only then are the next two checks reliable.
  EXPECT_EQ(child.Wait(), 128 + SIGKILL);
  EXPECT_FALSE(m.HeldByAnother());
  EXPECT_EQ(m.Wait(0), MutexWait::Abandoned);
  EXPECT_TRUE(m.Owned());
  m.Release();
  EXPECT_EQ(m.Wait(0), MutexWait::Obtained);  // abandoned once only
}

TEST_F(NamedMutexTest, AKilledHoldersMutexWithNoHandleLeftStartsAfresh) {
  const std::string out = Path("held");
  Process child = StartChild({"hold", "Morva:4712", out, "-"});
  ASSERT_EQ(WaitForFile(out), "obtained");
  ASSERT_EQ(kill(child.pid(), SIGKILL), 0);
  child.Wait();
  // The files are still on disk here, but no lock is left on them, and locks are what these
  // queries look at.
  EXPECT_FALSE(NamedMutex::Exists("Morva:4712"));
  EXPECT_FALSE(NamedMutex::IsHeld("Morva:4712"));
  NamedMutex m("Morva:4712");
  // No handle was open when the holder died, so opening m gained the exclusive lock for a moment
  // and emptied the lock file; hence Obtained, not Abandoned.
  EXPECT_EQ(m.Wait(0), MutexWait::Obtained);
}

// Killed terminals leave their mutex files behind; the sweep removes them
// and leaves the mutexes that some process still has open.
TEST_F(NamedMutexTest, TheSweepRemovesTheFilesOfMutexesNoProcessHasOpen) {
  const std::string runtime = NamedMutex::RuntimeDir();
  for (const char* name : {"MM_Sinhro:4713", "MM_Sinhro:4714"}) {
    // name[13] is the last digit, giving "held3" and "held4". With a shared file the second wait
    // could be satisfied by the first child's report.
    const std::string out = Path(std::string("held") + name[13]);
    Process child = StartChild({"hold", name, out, "-"});
    ASSERT_EQ(WaitForFile(out), "obtained");
    ASSERT_EQ(kill(child.pid(), SIGKILL), 0);
    child.Wait();
  }
  NamedMutex live("MM_Sinhro:1");
  ASSERT_EQ(live.Wait(0), MutexWait::Obtained);
  // Three mutexes with two files each: two left by the killed children and one live.
  EXPECT_EQ(FilesIn(runtime).size(), 6u);

  // The count is of mutexes, not files. The live one is passed over because its shared lock keeps
  // the sweep from getting the exclusive one.
  EXPECT_EQ(NamedMutex::RemoveAbandoned(), 2);
  EXPECT_EQ(FilesIn(runtime),
            (std::vector<std::string>{"MM_Sinhro%3A1.lock", "MM_Sinhro%3A1.open"}));
  EXPECT_TRUE(live.Owned());
  EXPECT_EQ(NamedMutex::RemoveAbandoned(), 0);
  // A mutex of a swept name opens afresh.
  NamedMutex again("MM_Sinhro:4713");
  EXPECT_EQ(again.Wait(0), MutexWait::Obtained);
}

}  // namespace
}  // namespace platform
