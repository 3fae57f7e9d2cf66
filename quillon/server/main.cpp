// quillon-server: the print-form server (see report_server.h).
#include <QCoreApplication>
#include <QHostAddress>
#include <cstdio>
#include <cstring>

#include "platform/info_options.h"
#include "quillon/server/report_render.h"
#include "quillon/server/report_server.h"
#include "quillon/server/server_args.h"

int main(int argc, char* argv[]) {
  if (platform::AnswerInfoOption(argc, argv, "quillon-server", HALDEN_VERSION, quillon::kServerUsage)) return 0;
  if (argc > 1 && std::strcmp(argv[1], quillon::kRenderOption) == 0) return quillon::RunRenderChild(argc, argv);
  std::string error;
  const auto args = quillon::ParseServerArgs(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!args || args->help) {
    if (!args) std::fprintf(stderr, "%s\n", error.c_str());
    const std::string_view usage = platform::LocalUsage(quillon::kServerUsage);
    std::fwrite(usage.data(), 1, usage.size(), args ? stdout : stderr);
    return args ? 0 : 2;
  }
  QCoreApplication app(argc, argv);
  quillon::ReportServer server(QString::fromStdString(args->reports));
  QString listenError;
  if (!server.Listen(QHostAddress(QString::fromStdString(args->address)), args->port, listenError)) {
    std::fprintf(stderr, "quillon-server: %s:%d: %s\n", args->address.c_str(), args->port, qPrintable(listenError));
    return 1;
  }
  std::printf("quillon-server: слушаю %s:%d, отчёты в %s\n", args->address.c_str(), server.port(),
              args->reports.c_str());
  std::fflush(stdout);
  return app.exec();
}
