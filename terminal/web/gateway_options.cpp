/*
 * Turns the command-line arguments into a GatewayConfig and holds the usage text in Russian and
 * English. Arguments are read as pairs of name and value, left to right, and numbers go through
 * one bounded parser. The required ini path and the default state folder are dealt with after the
 * loop, once it is known what was given. The first wrong argument ends parsing with a message in
 * error, and config then keeps whatever earlier pairs have set.
 */
#include "terminal/web/gateway_options.h"

#include <cstdlib>

namespace terminal::web {

// The defaults quoted here are plain text that the parser does not read, so a changed default has
// to be edited in both languages. --help and --version have no branch in ParseGatewayOptions: main
// calls platform::AnswerInfoOption before parsing.
const platform::UsageText kGatewayUsage = {
    "Использование: morvex-web --listen АДРЕС:ПОРТ --ini ФАЙЛ [--sessions N]\n"
    "                  [--allow-origin URL]... [--per-address N] [--grace СЕКУНДЫ]\n"
    "                  [--state ПАПКА]\n"
    "Терминал Morvex в браузере: шлюз к хосту, указанному в ФАЙЛе (Morva.ini).\n"
    "  --listen        адрес и порт страницы (по умолчанию 127.0.0.1:8090)\n"
    "  --ini           Morva.ini с хостом, к которому подключаются все сеансы\n"
    "  --sessions      наибольшее число сеансов (по умолчанию 200)\n"
    "  --per-address   наибольшее число сеансов с одного адреса (по умолчанию 20)\n"
    "  --allow-origin  ещё один источник страницы (кроме самого шлюза)\n"
    "  --grace         сколько секунд сеанс ждёт страницу после обрыва (по умолчанию 60)\n"
    "  --state         папка сеансов (по умолчанию $STATE_DIRECTORY или "
    "~/.local/state/morvex-web)\n"
    "  --help          эта справка\n"
    "  --version       версия программы\n",
    "Usage: morvex-web --listen ADDRESS:PORT --ini FILE [--sessions N]\n"
    "                  [--allow-origin URL]... [--per-address N] [--grace SECONDS]\n"
    "                  [--state FOLDER]\n"
    "The Morvex terminal in a web browser: a gateway to the host that FILE (a Morva.ini)\n"
    "names.\n"
    "  --listen        address and port of the page (127.0.0.1:8090 by default)\n"
    "  --ini           the Morva.ini of the host that every session connects to\n"
    "  --sessions      the most sessions (200 by default)\n"
    "  --per-address   the most sessions from one address (20 by default)\n"
    "  --allow-origin  one more origin of the page (besides the gateway itself)\n"
    "  --grace         seconds a session waits for its page after a break (60 by default)\n"
    "  --state         the sessions' folder (by default $STATE_DIRECTORY or\n"
    "                  ~/.local/state/morvex-web)\n"
    "  --help          this help\n"
    "  --version       the program's version\n"};

namespace {

bool Number(const std::string& text, int low, int high, int& out) {
  // Nine digits are at most 999999999, which fits a 32-bit int, so the sum below cannot overflow
  // before the range is checked. out is written only on success: a refused value leaves the field
  // as it was.
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  out = v;
  return true;
}

std::string DefaultStateFolder() {
  if (const char* s = std::getenv("STATE_DIRECTORY"); s && *s) {
    // The variable may hold several folders joined by colons; the first is used, so /a:/b gives
    // /a. Without a colon, find returns npos and substr keeps the whole string.
    std::string first(s);
    return first.substr(0, first.find(':'));
  }
  if (const char* s = std::getenv("XDG_STATE_HOME"); s && *s) return std::string(s) + "/morvex-web";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/state/morvex-web";
}

}  // namespace

bool ParseGatewayOptions(const std::vector<std::string>& args, GatewayConfig& config,
                         std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // This check comes before the name is looked at, so an unknown option in last place is
    // reported as lacking its value.
    if (i + 1 >= args.size()) {
      error = "не хватает значения: " + a;
      return false;
    }
    const std::string& v = args[++i];
    if (a == "--listen") {
      // The last colon splits, so the address may itself hold colons.
      const std::size_t colon = v.rfind(':');
      if (colon == std::string::npos || colon == 0 ||
          !Number(v.substr(colon + 1), 0, 65535, config.port)) {
        error = "неверный адрес: " + v;
        return false;
      }
      config.address = v.substr(0, colon);
    } else if (a == "--ini") {
      config.iniPath = v;
    } else if (a == "--sessions") {
      if (!Number(v, 1, 100000, config.limits.sessions)) {
        error = "неверное число сеансов: " + v;
        return false;
      }
    } else if (a == "--per-address") {
      if (!Number(v, 1, 100000, config.limits.perAddress)) {
        error = "неверное число сеансов: " + v;
        return false;
      }
    } else if (a == "--grace") {
      int seconds = 0;
      if (!Number(v, 1, 86400, seconds)) {
        error = "неверное время: " + v;
        return false;
      }
      config.limits.grace = std::chrono::seconds(seconds);
    } else if (a == "--allow-origin") {
      config.allowedOrigins.push_back(v);
    } else if (a == "--state") {
      config.stateFolder = v;
    } else {
      error = "неизвестный параметр: " + a;
      return false;
    }
  }
  if (config.iniPath.empty()) {
    error = "не указан --ini";
    return false;
  }
  if (config.stateFolder.empty()) config.stateFolder = DefaultStateFolder();
  return true;
}

}  // namespace terminal::web
