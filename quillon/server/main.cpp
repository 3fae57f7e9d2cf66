// quillon-server: the print-form server (see report_service.h); with
// --render-worker one of its render workers (see render_worker.h).
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/info_options.h"
#include "quillon/server/http_daemon.h"
#include "quillon/server/render_pool.h"
#include "quillon/server/render_protocol.h"
#include "quillon/server/render_worker.h"
#include "quillon/server/report_service.h"
#include "quillon/server/server_args.h"

namespace {

// One line of the log on standard output, with the local time first.
void LogLine(const std::string& line) {
  static std::mutex mutex;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  // Held over the print and the flush, so one thread's line is out before the next is written.
  std::lock_guard<std::mutex> lock(mutex);
  std::fprintf(stdout, "%s %s\n", stamp, line.c_str());
  std::fflush(stdout);
}

}  // namespace

// The exit status is 2 for bad arguments, 1 when the report folder is missing or the address
// cannot be listened on, and 0 after help or a stop by signal; a render worker returns its own.
int main(int argc, char* argv[]) {
  if (platform::AnswerInfoOption(argc, argv, "quillon-server", HALDEN_VERSION,
                                 quillon::kServerUsage))
    return 0;
  // Tested before the server's own arguments are parsed: the pool starts this same program with
  // the option first, followed by two bare numbers.
  if (argc > 1 && std::strcmp(argv[1], quillon::kRenderWorkerOption) == 0)
    return quillon::RunRenderWorker(argc, argv);
  std::string error;
  const auto args =
      quillon::ParseServerArgs(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!args || args->help) {
    if (!args) std::fprintf(stderr, "%s\n", error.c_str());
    const std::string_view usage = platform::LocalUsage(quillon::kServerUsage);
    std::fwrite(usage.data(), 1, usage.size(), args ? stdout : stderr);
    return args ? 0 : 2;
  }
  std::error_code ec;
  // With `ec` given, a missing path yields an error code instead of an exception; it is tested
  // before is_directory reuses it.
  const std::string folder = std::filesystem::canonical(args->reports, ec).string();
  if (ec || !std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, "quillon-server: нет папки отчётов %s\n", args->reports.c_str());
    return 1;
  }
  // Every thread started from here on leaves these signals to sigwait below.
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t stop;
  sigemptyset(&stop);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stop, s);
  // New threads inherit the mask, so this must come before the pool, whose constructor starts one;
  // an unblocked thread could take SIGTERM and end the process at once.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  quillon::RenderSettings settings;
  settings.program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  // A worker count of 0 means one per hardware thread; hardware_concurrency may return 0 when it
  // cannot tell, hence the floor of 1.
  settings.workers = args->workers > 0
                         ? args->workers
                         : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  settings.queue = args->queue;
  settings.timeoutSeconds = args->renderTimeout;
  settings.reportsPerWorker = args->reportsPerWorker;
  settings.memoryLimitMb = args->workerMemoryMb;
  settings.coldStart = args->coldStart;
  quillon::RenderPool pool(settings);
  quillon::ReportService service(folder, pool);
  // The handler holds a reference to the service, so the service is declared first and destroyed
  // after the daemon.
  quillon::HttpDaemon daemon(
      [&service](const quillon::HttpRequest& request, const quillon::HttpDaemon::Reply& reply) {
        return service.Handle(request, reply);
      },
      LogLine);
  quillon::HttpLimits limits;
  limits.connections = static_cast<unsigned>(args->connections);
  limits.perAddress = static_cast<unsigned>(args->perAddress);
  limits.idleSeconds = static_cast<unsigned>(args->idleTimeout);
  limits.threads = static_cast<unsigned>(args->threads);
  if (!daemon.Start(args->address, args->port, limits, error)) {
    std::fprintf(stderr, "quillon-server: %s:%d: %s\n", args->address.c_str(), args->port,
                 error.c_str());
    return 1;
  }
  // The port comes from the daemon, because with port 0 the system has picked one.
  std::printf("quillon-server: слушаю %s:%d, отчёты в %s, процессов построения %d\n",
              args->address.c_str(), daemon.port(), folder.c_str(), settings.workers);
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  std::printf("quillon-server: останавливаюсь (сигнал %d)\n", signal);
  std::fflush(stdout);
  // Stop joins the pool's thread, so its last callback has returned before the daemon stops, which
  // needs every waiting request answered.
  pool.Stop();  // answers every waiting request
  daemon.Stop();
  return 0;
}
