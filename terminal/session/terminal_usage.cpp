#include "terminal/session/terminal_usage.h"

namespace terminal::session {
namespace {

constexpr char kRussianRest[] =
    "Без аргумента берётся Morva.ini из текущей папки; аргумент без \"/\" или \"\\\"\n"
    "ищется в текущей папке, с ним — это путь к файлу.\n"
    "  --help     эта справка\n"
    "  --version  версия программы\n";
constexpr char kEnglishRest[] =
    "Without an argument Morva.ini is taken from the current folder; an argument\n"
    "without \"/\" or \"\\\" is looked up in the current folder, with one it is the\n"
    "path of the file.\n"
    "  --help     this help\n"
    "  --version  the program's version\n";

}  // namespace

TerminalUsage::TerminalUsage(std::string_view program, std::string_view russianWhat,
                             std::string_view englishWhat)
    : russian_("Использование: " + std::string(program) + " [Morva.ini]\n" +
               std::string(russianWhat) + kRussianRest),
      english_("Usage: " + std::string(program) + " [Morva.ini]\n" + std::string(englishWhat) +
               kEnglishRest) {}

}  // namespace terminal::session
