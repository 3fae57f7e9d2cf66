// morvex-web: the terminal in a web browser, through this gateway.
#include <signal.h>

#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "platform/info_options.h"
#include "terminal/web/gateway_options.h"
#include "terminal/web/printing/pdf_page_printer.h"

int main(int argc, char** argv) {
  if (platform::AnswerInfoOption(argc, argv, "morvex-web", HALDEN_VERSION,
                                 terminal::web::kGatewayUsage))
    return 0;
  terminal::web::GatewayConfig config;
  std::string error;
  if (!terminal::web::ParseGatewayOptions(std::vector<std::string>(argv + 1, argv + argc), config,
                                          error)) {
    const std::string_view usage = platform::LocalUsage(terminal::web::kGatewayUsage);
    std::fprintf(stderr, "morvex-web: %s\n%.*s", error.c_str(), int(usage.size()), usage.data());
    return 2;
  }
  // SIGINT and SIGTERM end the gateway from a thread of its own; a page
  // that went away must not end it through SIGPIPE.
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  try {
    terminal::web::Gateway gateway(config);
    gateway.Start();
    std::fprintf(stderr, "morvex-web: http://%s:%d/\n", config.address.c_str(), gateway.port());
    std::thread waiter([&] {
      sigset_t ends;
      sigemptyset(&ends);
      sigaddset(&ends, SIGINT);
      sigaddset(&ends, SIGTERM);
      int sig = 0;
      sigwait(&ends, &sig);
      gateway.Stop();
    });
    gateway.Wait();
    // Stop came from elsewhere: the waiter still waits for its signal.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvex-web: %s\n", e.what());
    return 1;
  }
  terminal::web::ReleasePrintingCaches();
  return 0;
}
