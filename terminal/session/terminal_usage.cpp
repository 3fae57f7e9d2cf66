#include "terminal/session/terminal_usage.h"

#include "platform/paths.h"

namespace terminal::session {

TerminalUsage::TerminalUsage(std::string_view program, std::string_view russianWhat,
                             std::string_view englishWhat) {
  const std::string system = platform::SystemSettingsDir();
  russian_ = "Использование: " + std::string(program) + " [Morva.ini]\n" +
             std::string(russianWhat) +
             "Без аргумента Morva.ini ищется в текущей папке, затем в ~/.config/halden/,\n"
             "затем в " +
             system +
             "; аргумент без \"/\" или \"\\\" ищется в текущей папке,\n"
             "с ним — это путь к файлу.\n"
             "  --help     эта справка\n"
             "  --version  версия программы\n";
  english_ = "Usage: " + std::string(program) + " [Morva.ini]\n" + std::string(englishWhat) +
             "Without an argument Morva.ini is looked for in the current folder, then in\n"
             "~/.config/halden/, then in " +
             system +
             "; an argument without \"/\" or \"\\\" is\n"
             "looked up in the current folder, with one it is the path of the file.\n"
             "  --help     this help\n"
             "  --version  the program's version\n";
}

}  // namespace terminal::session
