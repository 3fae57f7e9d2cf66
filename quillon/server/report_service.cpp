/*
 * Answers refusals, health checks and unknown reports at once, and hands a report whose two files
 * are found to the render pool, which replies later.
 */
#include "quillon/server/report_service.h"

#include <filesystem>

namespace quillon {
namespace {

// The path of a file of the folder, when it is a regular file that really
// lies inside the folder (no link leads out of it).
std::string FileInside(const std::string& folder, const std::string& name) {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::path(folder) / name;
  if (!std::filesystem::is_regular_file(path, ec)) return {};
  const std::string canonical = std::filesystem::canonical(path, ec).string();
  // The added slash stops a sibling with the same beginning: for "/srv/r", "/srv/r/a.pfd" passes
  // and "/srv/r2/a.pfd" does not.
  return !ec && canonical.rfind(folder + "/", 0) == 0 ? canonical : std::string();
}

}  // namespace

std::optional<Answer> ReportService::Handle(const HttpRequest& request,
                                            const HttpDaemon::Reply& reply) {
  const Route route = RouteRequest(request.method, request.target);
  if (route.kind == Route::Kind::Refused) return route.refusal;
  // A snapshot: the queue may have changed by the time Submit refuses, so the number in that
  // message is approximate.
  const RenderPool::Load load = pool_.load();
  if (route.kind == Route::Kind::Health) {
    const std::string state = "процессов построения: " + std::to_string(load.workers) +
                              ", занято: " + std::to_string(load.busy) +
                              ", в очереди: " + std::to_string(load.queued);
    if (load.workers == 0)
      return TextAnswer(503, {"Нет процессов построения отчётов", state}, {{"Retry-After", "1"}});
    return TextAnswer(200, {"Сервер печатных форм работает", state});
  }
  RenderRequest job;
  job.report = route.report;
  job.format = route.format;
  job.gzip = request.acceptsGzip;
  job.templateFile = FileInside(folder_, route.report + ".qpf");
  job.dataFile = FileInside(folder_, route.report + ".pfd");
  // A missing file and one linked out of the folder get the same answer.
  if (job.templateFile.empty() || job.dataFile.empty())
    return TextAnswer(404, {"Нет отчёта \"" + route.report + "\""});
  if (!pool_.Submit(std::move(job), reply))
    return TextAnswer(
        503, {"Сервер печатных форм занят: в очереди " + std::to_string(load.queued) + " запросов"},
        {{"Retry-After", "1"}});
  // No answer yet: the pool calls `reply` once the job ends.
  return std::nullopt;
}

}  // namespace quillon
