// Morva, the console terminal: morva [Morva.ini]
//
// It runs in the terminal it is started from. The programs it starts (the
// printer selection, the preview, the host's programs) must not write into
// that terminal or read from it: the terminal is kept on private
// descriptors, and the standard ones, which started programs inherit, go
// to /dev/null.
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/info_options.h"
#include "platform/settings_store.h"
#include "print/style/style_layout.h"
#include "terminal/console/morva_app.h"
#include "terminal/session/terminal_usage.h"

namespace {

int Private(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); }

void ToNull(int fd) {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  ::dup2(null, fd);
  ::close(null);
}

}  // namespace

int main(int argc, char** argv) {
  {
    // Answered before anything else: no terminal, settings store or
    // Morva.ini is needed for them.
    const terminal::session::TerminalUsage usage(
        "morva",
        "Консольный терминал системы Halden: работает в терминале, из которого\n"
        "запущен, и подключается к хосту, указанному в Morva.ini.\n",
        "Console terminal of the Halden system: runs in the terminal it is started\n"
        "from and connects to the host that Morva.ini names.\n");
    if (platform::AnswerInfoOption(argc, argv, "Morva", ::print::style::kConsoleVersion,
                                   usage.text()))
      return 0;
  }
  std::setlocale(LC_CTYPE, "");
  std::vector<std::string> args(argv + 1, argv + argc);
  std::unique_ptr<platform::SettingsStore> store;
  try {
    store = std::make_unique<platform::SettingsStore>();
  } catch (const platform::SettingsStoreError& e) {
    std::fprintf(stderr, "morva: %s\n", e.what());
    return 1;
  }
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "morva: стандартный ввод и вывод должны быть терминалом\n");
    return 1;
  }
  const int in = Private(STDIN_FILENO), out = Private(STDOUT_FILENO);
  if (in < 0 || out < 0) {
    std::perror("morva");
    return 1;
  }
  ToNull(STDIN_FILENO);
  ToNull(STDOUT_FILENO);
  ToNull(STDERR_FILENO);
  terminal::console::MorvaApp terminal(*store, args, in, out);
  return terminal.Run();
}
