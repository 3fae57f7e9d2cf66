#include "quillon/server/server_args.h"

namespace quillon {

const platform::UsageText kServerUsage = {
    "Использование: quillon-server [--listen АДРЕС:ПОРТ] [--reports ПАПКА]\n"
    "  --listen   адрес и порт для запросов (по умолчанию 127.0.0.1:8080)\n"
    "  --reports  папка с шаблонами ИМЯ.qpf и файлами данных ИМЯ.pfd (по умолчанию текущая)\n"
    "  --help     эта справка\n"
    "  --version  версия программы\n"
    "Отчёт ИМЯ отдаётся в формате PDF по запросу GET /reports/ИМЯ.\n",
    "Usage: quillon-server [--listen ADDRESS:PORT] [--reports FOLDER]\n"
    "  --listen   address and port for requests (127.0.0.1:8080 by default)\n"
    "  --reports  folder of the templates NAME.qpf and print-data files NAME.pfd (the current one "
    "by default)\n"
    "  --help     this help\n"
    "  --version  the program's version\n"
    "The report NAME is answered as PDF to the request GET /reports/NAME.\n"};

std::optional<ServerArgs> ParseServerArgs(const std::vector<std::string>& args,
                                          std::string& error) {
  ServerArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      parsed.help = true;
    } else if ((a == "--listen" || a == "--reports") && i + 1 < args.size()) {
      const std::string& value = args[++i];
      if (a == "--reports") {
        parsed.reports = value;
        continue;
      }
      const std::size_t colon = value.rfind(':');
      const std::string port = colon == std::string::npos ? "" : value.substr(colon + 1);
      bool digits = !port.empty() && port.size() <= 5;
      for (char c : port) digits = digits && c >= '0' && c <= '9';
      if (!digits || std::stoi(port) > 65535 || colon == 0) {
        error = "Неверный адрес \"" + value + "\": нужен АДРЕС:ПОРТ";
        return std::nullopt;
      }
      parsed.address = value.substr(0, colon);
      parsed.port = std::stoi(port);
    } else {
      error = "Неизвестный аргумент \"" + a + "\"";
      return std::nullopt;
    }
  }
  return parsed;
}

}  // namespace quillon
