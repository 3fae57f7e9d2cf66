// Reports prepared by warm worker processes of the server: each worker
// (quillon-server --render-worker) starts the toolkit once and renders
// report after report until it retires (after a number of reports or past a
// memory limit) and is replaced. Requests wait in a bounded queue; a report
// that runs past the time limit ends its worker (504); a worker that dies
// is replaced and its request answered 500 with the reason. Each job works
// in a private folder of the temporary folder, removed when it ends.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quillon/server/http_routes.h"

namespace quillon {

struct RenderSettings {
  std::string program;  // the server's program file
  int workers = 4;
  int queue = 64;            // requests waiting for a worker, at most
  int timeoutSeconds = 300;  // of one report
  int reportsPerWorker = 200;
  int memoryLimitMb = 1024;  // a worker past it retires after its report
  bool coldStart = false;    // a new worker for every report, started on demand
};

struct RenderRequest {
  std::string report;
  int format = 0;  // index into kReportFormats
  bool gzip = false;
  std::string dataFile;
  std::string templateFile;
};

class RenderPool {
 public:
  using Done = std::function<void(Answer)>;
  explicit RenderPool(RenderSettings settings);
  ~RenderPool();
  // Ends the workers; requests still waiting or running are answered 503,
  // later ones refused.
  void Stop();
  RenderPool(const RenderPool&) = delete;
  RenderPool& operator=(const RenderPool&) = delete;

  // False when the queue is full. Otherwise `done` is called once with the
  // answer, on the pool's thread.
  bool Submit(RenderRequest request, Done done);

  struct Load {
    int workers = 0;
    int busy = 0;
    int queued = 0;
  };
  Load load() const;
  const RenderSettings& settings() const { return settings_; }

 private:
  struct Job {
    RenderRequest request;
    Done done;
  };
  struct Worker;
  void Loop();
  bool Spawn();
  void StartJob(Worker& worker, Job job);
  void Finish(Worker& worker, Answer answer);
  // Waits for the worker's end (killing it first when `answer` is given, the
  // answer then of its report); a report it was preparing is answered.
  void EndWorker(Worker& worker, const Answer* answer);
  void Wake();

  RenderSettings settings_;
  mutable std::mutex mutex_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  int busy_ = 0;
  int workerCount_ = 0;
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::vector<std::unique_ptr<Worker>> workers_;  // the pool thread's own
  std::thread thread_;
};

}  // namespace quillon
