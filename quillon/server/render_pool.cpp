/*
 * Keeps a set of worker processes and gives each one report at a time. Submit only puts a request
 * in the queue and writes to a wake pipe; one thread, in Loop, starts the workers, sends them
 * jobs, polls their result pipes, enforces the time limit and calls the callbacks. The queue, the
 * stop flag and the counts are shared under the mutex, while the list of workers belongs to that
 * thread alone.
 */
#include "quillon/server/render_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "platform/process.h"
#include "quillon/common/report_protocol.h"
#include "quillon/server/render_protocol.h"

extern char** environ;

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;

// Goes on after a partial write or an interruption. A reader that has gone shows up as false only
// while SIGPIPE is ignored, as main arranges; otherwise the signal would end the process.
bool WriteAll(int fd, const std::string& bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// How a worker ended, for the answer of the report it was preparing.
std::string EndOf(int status) {
  if (WIFSIGNALED(status)) {
    const char* name = sigabbrev_np(WTERMSIG(status));
    return "сигнал " + std::to_string(WTERMSIG(status)) +
           (name ? std::string(" (SIG") + name + ")" : std::string());
  }
  if (WIFEXITED(status)) return "код выхода " + std::to_string(WEXITSTATUS(status));
  return "неизвестная причина";
}

std::string Quoted(const std::string& report) { return "\"" + report + "\""; }

}  // namespace

// `busy` means a job is held and the deadline counts, `retiring` that the worker announced its end
// with its last result, `dead` that it has been waited for and only its removal from the list is
// left.
struct RenderPool::Worker {
  pid_t pid = -1;
  int jobs = -1;     // the worker's standard input
  int results = -1;  // its descriptor 3
  std::string buffer;
  bool busy = false;
  bool retiring = false;
  bool dead = false;
  Job job;
  std::string folder;
  Clock::time_point deadline;
};

RenderPool::RenderPool(RenderSettings settings) : settings_(std::move(settings)) {
  settings_.workers = std::max(1, settings_.workers);
  int wake[2];
  // Both ends are non-blocking: the drain in Loop ends when the pipe is empty, and Wake returns at
  // once on a full pipe, which wakes poll anyway.
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
  }
  thread_ = std::thread([this] { Loop(); });
}

RenderPool::~RenderPool() {
  Stop();
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void RenderPool::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  Wake();
  if (thread_.joinable()) thread_.join();
}

void RenderPool::Wake() {
  const char b = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &b, 1);
}

bool RenderPool::Submit(RenderRequest request, Done done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Idle workers add room to the queue setting: with 4 workers, 3 busy and a setting of 2, three
    // requests may wait and the fourth is refused. After a refusal `done` is never called, so the
    // caller must answer.
    const std::size_t idle = static_cast<std::size_t>(std::max(0, settings_.workers - busy_));
    if (stopping_ || queue_.size() >= static_cast<std::size_t>(settings_.queue) + idle)
      return false;
    queue_.push_back({std::move(request), std::move(done)});
  }
  Wake();
  return true;
}

RenderPool::Load RenderPool::load() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {workerCount_, busy_, static_cast<int>(queue_.size())};
}

bool RenderPool::Spawn() {
  int in[2], out[2];
  // Close-on-exec keeps the server's ends out of the workers: a copy of a job pipe's writing end
  // there would hide the end of input from the worker that reads it.
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], kWorkerResultFd);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);  // the log stays the server's own
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  platform::SetDefaultSignalsOnSpawn(attr);
  const std::string reports = std::to_string(settings_.coldStart ? 1 : settings_.reportsPerWorker);
  const std::string memory = std::to_string(settings_.memoryLimitMb);
  std::vector<char*> argv{
      const_cast<char*>(settings_.program.c_str()), const_cast<char*>(kRenderWorkerOption),
      const_cast<char*>(reports.c_str()), const_cast<char*>(memory.c_str()), nullptr};
  pid_t pid = -1;
  const int rc =
      posix_spawn(&pid, settings_.program.c_str(), &actions, &attr, argv.data(), environ);
  // The worker's ends are closed next after success and failure alike; with out[1] left open the
  // server would never see the end of that result pipe.
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    std::fprintf(stderr, "quillon-server: процесс построения отчётов не запущен: %s\n",
                 strerror(rc));
    ::close(in[1]);
    ::close(out[0]);
    return false;
  }
  auto worker = std::make_unique<Worker>();
  worker->pid = pid;
  worker->jobs = in[1];
  worker->results = out[0];
  workers_.push_back(std::move(worker));
  std::lock_guard<std::mutex> lock(mutex_);
  workerCount_ = static_cast<int>(workers_.size());
  return true;
}

void RenderPool::StartJob(Worker& worker, Job job) {
  {
    // Raised before anything can fail, because Finish lowers it.
    std::lock_guard<std::mutex> lock(mutex_);
    ++busy_;
  }
  worker.busy = true;
  worker.job = std::move(job);
  std::string folder = platform::TempDir() + "quillon-server-XXXXXX";
  if (!::mkdtemp(folder.data())) {
    Finish(worker, TextAnswer(500, {"Не удается создать рабочую папку для отчёта " +
                                    Quoted(worker.job.request.report) + ": " + strerror(errno)}));
    return;
  }
  worker.folder = folder;
  // Six fields parted by tabs and ended by a line feed, so none of them may contain either.
  const RenderRequest& r = worker.job.request;
  const std::string line = folder + "\t" + r.report + "\t" + kReportFormats[r.format].name + "\t" +
                           (r.gzip ? "1" : "0") + "\t" + r.dataFile + "\t" + r.templateFile + "\n";
  // The time starts here, not at Submit: waiting in the queue does not count.
  worker.deadline = Clock::now() + std::chrono::seconds(settings_.timeoutSeconds);
  WriteAll(worker.jobs, line);  // a worker that has gone is found at the end of its result pipe
}

void RenderPool::Finish(Worker& worker, Answer answer) {
  // Taken out first, as clearing the job would destroy it. It is called last and without the lock,
  // so the callback may call Submit or load; by then the worker counts as free.
  Done done = std::move(worker.job.done);
  worker.job = {};
  worker.busy = false;
  if (!worker.folder.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(worker.folder, ec);
    worker.folder.clear();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --busy_;
  }
  if (done) done(std::move(answer));
}

// With an answer the worker is killed and its client gets that answer; with null its result pipe
// has ended and the exit status makes the answer. The wait comes before Finish, so the worker no
// longer writes in the folder that Finish removes.
void RenderPool::EndWorker(Worker& worker, const Answer* answer) {
  if (answer) ::kill(worker.pid, SIGKILL);
  ::close(worker.jobs);
  int status = 0;
  while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::close(worker.results);
  if (worker.busy) {
    Finish(worker, answer ? *answer
                          : TextAnswer(500, {"Процесс построения отчёта " +
                                             Quoted(worker.job.request.report) +
                                             " прерван: " + EndOf(status)}));
  }
  worker.dead = true;
}

void RenderPool::Loop() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) break;
    }
    // Ends the attempts of this pass; poll then waits at most a second before the next try instead
    // of without limit.
    bool spawnFailed = false;
    if (!settings_.coldStart)
      while (static_cast<int>(workers_.size()) < settings_.workers && !spawnFailed)
        spawnFailed = !Spawn();
    for (auto& w : workers_) {
      if (w->busy || w->retiring || w->dead) continue;
      std::unique_lock<std::mutex> lock(mutex_);
      if (queue_.empty()) break;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      StartJob(*w, std::move(job));
    }
    while (settings_.coldStart && static_cast<int>(workers_.size()) < settings_.workers &&
           !spawnFailed) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (queue_.empty()) break;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      spawnFailed = !Spawn();
      if (spawnFailed) {
        // The job has left the queue already, so it has to be answered here.
        job.done(TextAnswer(
            500, {"Не удается запустить процесс построения отчёта " + Quoted(job.request.report)}));
        break;
      }
      StartJob(*workers_.back(), std::move(job));
    }

    std::vector<pollfd> fds{{wakeRead_, POLLIN, 0}};
    int timeout = spawnFailed ? 1000 : -1;
    const auto now = Clock::now();
    for (auto& w : workers_) {
      fds.push_back({w->results, POLLIN, 0});
      if (w->busy) {
        // The cast drops part of a millisecond: 4.6 ms left become 4, plus 1 is 5, so poll wakes
        // after the deadline and does not spin just before it. The cap of a minute keeps the value
        // within an int.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(w->deadline - now).count() + 1;
        const int ms = static_cast<int>(std::max<long long>(0, std::min<long long>(left, 60000)));
        timeout = timeout < 0 ? ms : std::min(timeout, ms);
      }
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    char drain[64];
    while (::read(wakeRead_, drain, sizeof drain) > 0) {
    }
    // fds[0] is the wake pipe, so worker i is at i + 1. The list must keep its length and order
    // here, which is why dead workers are erased only at the end of the pass.
    for (std::size_t i = 0; i < workers_.size(); ++i) {
      Worker& w = *workers_[i];
      if (!(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = ::read(w.results, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        EndWorker(w, nullptr);
        continue;
      }
      w.buffer.append(buf, static_cast<std::size_t>(n));
      // One read may bring half a line or several; what follows the last line feed stays in the
      // buffer.
      for (std::size_t end; (end = w.buffer.find('\n')) != std::string::npos;) {
        const std::vector<std::string> f = SplitFields(std::string_view(w.buffer).substr(0, end));
        w.buffer.erase(0, end + 1);
        // The fields are status, retiring flag, digest, encoding and reasons. A line with fewer,
        // or from a worker without a job, is skipped.
        if (!w.busy || f.size() < 5) continue;
        w.retiring = f[1] == "1";
        const int status = std::atoi(f[0].c_str());
        Answer a;
        if (status == 200) {
          const ReportFormat& format = kReportFormats[w.job.request.format];
          a.status = 200;
          a.contentType = format.contentType;
          a.body = ReadWhole(w.folder + "/" + kAnswerFile);
          a.headers.emplace_back(kReportDigestHeader, f[2]);
          if (f[3] != "-") a.headers.emplace_back("Content-Encoding", f[3]);
        } else {
          a = TextAnswer(status >= 400 && status < 600 ? status : 500,
                         SplitFields(f[4], kReasonSeparator));
        }
        if (w.retiring) {
          EndWorker(w, &a);  // gone before its last client has the answer
          break;
        }
        Finish(w, std::move(a));
      }
    }
    // Read again after the results, so a report that came in this pass counts even if its time has
    // just run out.
    const auto after = Clock::now();
    for (auto& w : workers_) {
      if (!w->busy || w->dead || after < w->deadline) continue;
      const Answer late =
          TextAnswer(504, {"Отчёт " + Quoted(w->job.request.report) + " не построен за " +
                           std::to_string(settings_.timeoutSeconds) + " с"});
      EndWorker(*w, &late);
    }
    workers_.erase(
        std::remove_if(workers_.begin(), workers_.end(), [](const auto& w) { return w->dead; }),
        workers_.end());
    std::lock_guard<std::mutex> lock(mutex_);
    workerCount_ = static_cast<int>(workers_.size());
  }
  // Stopping: every request still waiting or running is answered.
  const Answer stopping =
      TextAnswer(503, {"Сервер печатных форм останавливается"}, {{"Retry-After", "1"}});
  for (auto& w : workers_) EndWorker(*w, &stopping);
  workers_.clear();
  std::deque<Job> left;
  {
    // Swapped out under the lock and answered outside it, as the callbacks may call into the pool.
    std::lock_guard<std::mutex> lock(mutex_);
    left.swap(queue_);
  }
  for (Job& job : left) job.done(stopping);
}

}  // namespace quillon
