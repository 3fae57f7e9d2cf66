/*
 * Turns the command line into a ServerArgs, starting from that struct's defaults and overwriting
 * what the arguments name. Numeric options share one table of targets and limits, while the
 * listening address and the reports folder are handled separately. The first wrong argument ends
 * the parsing with a message and no result. An option given twice keeps its last value.
 */
#include "quillon/server/server_args.h"

#include <map>

namespace quillon {

// The Russian text comes first, the English second. Defaults are written out in both and are not
// derived from ServerArgs, so a changed default must be changed in three places.
const platform::UsageText kServerUsage = {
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
    "  --help                эта справка\n"
    "  --version             версия программы\n"
    "Отчёт ИМЯ отдаётся по запросу GET /reports/ИМЯ[?format=pdf|html|xlsx|rtf], состояние - GET "
    "/health.\n",
    "Usage: quillon-server [--listen ADDRESS:PORT] [--reports FOLDER] [--workers N] [--queue N]\n"
    "                      [--render-timeout S] [options below]\n"
    "  --listen              address and port for requests (127.0.0.1:8080 by default)\n"
    "  --reports             folder of the templates NAME.qpf and print data NAME.pfd (the "
    "current\n"
    "                        one by default)\n"
    "  --workers             report-building processes (as many as processors by default)\n"
    "  --queue               requests waiting for a process at most (64 by default; beyond: 503)\n"
    "  --render-timeout      seconds for one report (300 by default; longer: 504)\n"
    "  --reports-per-worker  reports per process before it is replaced (200 by default)\n"
    "  --worker-memory       MB of a process beyond which it is replaced (1024 by default)\n"
    "  --cold-start          a new process for every report (for comparison)\n"
    "  --max-connections     connections at once (1024 by default)\n"
    "  --max-per-address     connections from one address (256 by default)\n"
    "  --idle-timeout        seconds a connection waits for a request (10 by default)\n"
    "  --threads             HTTP threads (2 by default)\n"
    "  --help                this help\n"
    "  --version             the program's version\n"
    "The report NAME is answered to GET /reports/NAME[?format=pdf|html|xlsx|rtf], the state to\n"
    "GET /health.\n"};

namespace {

// Accepts plain decimal digits only, so signs and spaces are refused. `value` is written only on
// success, both limits being allowed values.
bool ParseCount(const std::string& text, int min, int max, int& value) {
  // Seven digits at most keep std::stoi from overflowing. The largest limit in use, 1000000, just
  // fits; a limit with eight digits would need this raised too.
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
  // Each entry points into `parsed`, so an accepted number lands in its field directly. A new
  // numeric option needs a row here, a field and its usage lines. Zero workers cannot be asked
  // for: the 0 meaning one per processor comes only from the default.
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
      // Parsing goes on, so a wrong argument after --help still gives an error.
      parsed.help = true;
    } else if (a == "--cold-start") {
      parsed.coldStart = true;
    } else if (const auto count = counts.find(a); count != counts.end() && i + 1 < args.size()) {
      // Steps over the value, whatever it looks like: in "--workers --help" the second word is
      // refused as a number. An option standing last without a value never gets here and is
      // reported as unknown.
      const std::string& value = args[++i];
      if (!ParseCount(value, count->second.min, count->second.max, *count->second.value)) {
        error = "Неверное значение " + a + " \"" + value + "\": нужно число от " +
                std::to_string(count->second.min) + " до " + std::to_string(count->second.max);
        return std::nullopt;
      }
    } else if ((a == "--listen" || a == "--reports") && i + 1 < args.size()) {
      const std::string& value = args[++i];
      if (a == "--reports") {
        // Taken as written; whether the folder exists is not checked here.
        parsed.reports = value;
        continue;
      }
      // The last colon separates the port, since an IPv6 address has colons of its own:
      // "[::1]:8080" splits into "[::1]" and "8080", and the brackets are then removed to leave
      // "::1". Without a colon both parts stay empty and the value is refused.
      const std::size_t colon = value.rfind(':');
      const std::string port = colon == std::string::npos ? "" : value.substr(colon + 1);
      std::string address = colon == std::string::npos ? "" : value.substr(0, colon);
      if (address.size() > 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
      // Port 0 is accepted. The address is only required not to be empty; its form is not examined
      // here.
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
