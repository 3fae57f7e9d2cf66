// What the print-form server does with a request: GET /reports/NAME is the
// report prepared from NAME.qpf (template) and NAME.pfd (print data) of the
// reports folder by the render pool; GET /health says whether the server
// takes work and how busy it is; everything else is refused with reasons.
#pragma once

#include <optional>
#include <string>

#include "quillon/server/http_daemon.h"
#include "quillon/server/render_pool.h"

namespace quillon {

class ReportService {
 public:
  // `folder`: canonical, no trailing '/'.
  ReportService(std::string folder, RenderPool& pool) : folder_(std::move(folder)), pool_(pool) {}
  std::optional<Answer> Handle(const HttpRequest& request, const HttpDaemon::Reply& reply);

 private:
  std::string folder_;
  RenderPool& pool_;
};

}  // namespace quillon
