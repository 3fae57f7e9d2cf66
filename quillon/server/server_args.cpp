#include "quillon/server/server_args.h"

#include <map>

namespace quillon {

const char kServerUsage[] =
    "Использование: quillon-server [--listen АДРЕС:ПОРТ] [--reports ПАПКА] [--workers N] [--queue "
    "N]\n"
    "                      [--render-timeout С] [параметры ниже]\n"
    "  --listen              адрес и порт для запросов (по умолчанию 127.0.0.1:8080)\n"
    "  --reports             папка с шаблонами ИМЯ.qpf и файлами данных ИМЯ.pfd (по умолчанию "
    "текущая)\n"
    "  --workers             процессов построения отчётов (по умолчанию по числу процессоров)\n"
    "  --queue               запросов, ждущих процесса, не больше (по умолчанию 64; сверх - ответ "
    "503)\n"
    "  --render-timeout      секунд на один отчёт (по умолчанию 300; дольше - ответ 504)\n"
    "  --reports-per-worker  отчётов на процесс, затем он сменяется (по умолчанию 200)\n"
    "  --worker-memory       МБ памяти процесса, сверх которых он сменяется (по умолчанию 1024)\n"
    "  --cold-start          новый процесс на каждый отчёт (для сравнения)\n"
    "  --max-connections     соединений одновременно (по умолчанию 1024)\n"
    "  --max-per-address     соединений с одного адреса (по умолчанию 256)\n"
    "  --idle-timeout        секунд ожидания запроса в соединении (по умолчанию 10)\n"
    "  --threads             потоков HTTP (по умолчанию 2)\n"
    "Отчёт ИМЯ отдаётся по запросу GET /reports/ИМЯ[?format=pdf|html|xlsx|rtf], состояние - GET "
    "/health.\n";

namespace {

bool ParseCount(const std::string& text, int min, int max, int& value) {
  if (text.empty() || text.size() > 7) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const int v = std::stoi(text);
  if (v < min || v > max) return false;
  value = v;
  return true;
}

}  // namespace

std::optional<ServerArgs> ParseServerArgs(const std::vector<std::string>& args,
                                          std::string& error) {
  ServerArgs parsed;
  struct Count {
    int* value;
    int min, max;
  };
  const std::map<std::string, Count> counts{
      {"--workers", {&parsed.workers, 1, 256}},
      {"--queue", {&parsed.queue, 0, 100000}},
      {"--render-timeout", {&parsed.renderTimeout, 1, 86400}},
      {"--reports-per-worker", {&parsed.reportsPerWorker, 1, 1000000}},
      {"--worker-memory", {&parsed.workerMemoryMb, 64, 1000000}},
      {"--max-connections", {&parsed.connections, 1, 100000}},
      {"--max-per-address", {&parsed.perAddress, 1, 100000}},
      {"--idle-timeout", {&parsed.idleTimeout, 1, 3600}},
      {"--threads", {&parsed.threads, 1, 64}},
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      parsed.help = true;
    } else if (a == "--cold-start") {
      parsed.coldStart = true;
    } else if (const auto count = counts.find(a); count != counts.end() && i + 1 < args.size()) {
      const std::string& value = args[++i];
      if (!ParseCount(value, count->second.min, count->second.max, *count->second.value)) {
        error = "Неверное значение " + a + " \"" + value + "\": нужно число от " +
                std::to_string(count->second.min) + " до " + std::to_string(count->second.max);
        return std::nullopt;
      }
    } else if ((a == "--listen" || a == "--reports") && i + 1 < args.size()) {
      const std::string& value = args[++i];
      if (a == "--reports") {
        parsed.reports = value;
        continue;
      }
      const std::size_t colon = value.rfind(':');
      const std::string port = colon == std::string::npos ? "" : value.substr(colon + 1);
      std::string address = colon == std::string::npos ? "" : value.substr(0, colon);
      if (address.size() > 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
      if (address.empty() || !ParseCount(port, 0, 65535, parsed.port)) {
        error = "Неверный адрес \"" + value + "\": нужен АДРЕС:ПОРТ";
        return std::nullopt;
      }
      parsed.address = address;
    } else {
      error = "Неизвестный аргумент \"" + a + "\"";
      return std::nullopt;
    }
  }
  return parsed;
}

}  // namespace quillon
