// The demonstration's print server as scripts/demo.sh runs it through sudo:
// every job lands in the PDF folder as it was sent, named after its title,
// for the user who started the demonstration only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/cups/cups_server.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A small PDF document with a Cyrillic title and digits in its text.
constexpr char kPdf[] =
    "%PDF-1.4\n"
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >> endobj\n"
    "4 0 obj << /Title <FEFF0421044704510442002000310032003800340020> >> endobj\n"
    "trailer << /Root 1 0 R /Info 4 0 R >>\n"
    "%%EOF\n";

// Runs the real program as a child process, with its standard output in a log file and its
// standard input on a pipe held here. Closing that pipe is what tells it to stop.
class PrivateCupsProgram {
 public:
  PrivateCupsProgram(const std::string& folder, const std::string& log) {
    int in[2];
    if (::pipe(in) != 0) throw std::runtime_error("pipe");
    // Both binaries must be in the same folder: the program is looked for beside the running test.
    const std::string program =
        fs::read_symlink("/proc/self/exe").parent_path() / "halden-private-cups";
    pid_ = ::fork();
    // The child closes its copy of the pipe's writing end; with it open the program would never
    // see its input close. It gives its files to user 65534, so the test needs the right to change
    // owners.
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      if (!std::freopen(log.c_str(), "w", stdout)) ::_exit(126);
      ::close(in[1]);
      ::setenv("SUDO_UID", "65534", 1);
      ::setenv("SUDO_GID", "65534", 1);
      ::execl(program.c_str(), program.c_str(), folder.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(in[0]);
    input_ = in[1];
  }
  // Closing its input ends it, as the demonstration's end does.
  int End() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Tells the destructor that the child has been waited for already.
    pid_ = -1;
    // A death by signal N gives 128 + N, as in a shell, so it is not mistaken for exit code 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ~PrivateCupsProgram() {
    if (pid_ > 0) End();
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

// The value after `key` on a line of the log once it is there ("" after a
// minute without it).
std::string WaitForLine(const std::string& log, const std::string& key, std::size_t nth = 1) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    // Read from the start each time, as the program may have added lines since; only the nth line
    // that begins with the key counts.
    std::ifstream in(log);
    std::string line;
    std::size_t seen = 0;
    while (std::getline(in, line))
      if (line.rfind(key, 0) == 0 && ++seen == nth) return line.substr(key.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return "";
}

TEST(PrivateCups, KeepsEachJobAsSentUnderItsTitleForTheUserOnly) {
  tests::TempDir dir;
  const std::string folder = dir.File("pdf"), log = dir.File("log");
  PrivateCupsProgram program(folder, log);
  const std::string server = WaitForLine(log, "CUPS_SERVER=");
  ASSERT_FALSE(server.empty()) << tests::ReadFile(log);
  ASSERT_EQ(WaitForLine(log, "PRINTER="), tests::CupsServer::kPdfQueue);

  // Each job has its own log key, so the first matching line is the right one for it.
  struct Job {
    std::string bytes, title, extension, logKey;
    const char* options;
  } jobs[] = {
      {kPdf, "Счёт 1284", ".pdf", "PDF: ", ""},
      {"\x91\xe7\xa5\xe2 1284\r\n\x0c", "Счёт/1285", ".prn", "Job: ", "-o raw"},
  };
  int n = 0;
  for (const Job& job : jobs) {
    ++n;
    const std::string file = dir.File("job" + std::to_string(n));
    std::ofstream(file, std::ios::binary) << job.bytes;
    const std::string command = "CUPS_SERVER='" + server + "' lp -d " +
                                tests::CupsServer::kPdfQueue + " " + job.options + " -t '" +
                                job.title + "' '" + file + "' >/dev/null";
    // lp returns once the job is queued, so the saved file is awaited through the log.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string saved = WaitForLine(log, job.logKey);
    ASSERT_FALSE(saved.empty()) << tests::ReadFile(log);
    // The slash of the second title becomes '_' in the file name.
    std::string expectedTitle = job.title;
    for (char& c : expectedTitle)
      if (c == '/') c = '_';
    EXPECT_EQ(fs::path(saved).parent_path(), fs::path(folder));
    const std::string name = fs::path(saved).filename().string();
    // Title and dash only: the job number after them comes from the server.
    EXPECT_EQ(name.substr(0, expectedTitle.size() + 1), expectedTitle + "-") << name;
    EXPECT_EQ(fs::path(name).extension(), job.extension) << name;
    EXPECT_EQ(tests::ReadFile(saved), job.bytes) << "the job as it was sent";
    struct stat st {};
    ASSERT_EQ(::stat(saved.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  // The program leaves its loop and returns 0 once its input has closed.
  EXPECT_EQ(program.End(), 0);
}

}  // namespace
