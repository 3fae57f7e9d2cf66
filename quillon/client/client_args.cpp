/*
 * Reads the client's positional arguments and compares the installed version file with the
 * program's version. Parse only makes sure that the required arguments are not empty; the numbers
 * are checked when port() or timeoutSeconds() is called, so a parsed ClientArgs may still give no
 * port.
 */
#include "quillon/client/client_args.h"

#include "quillon/common/version_file.h"

namespace quillon {
namespace {

std::optional<int> PositiveNumber(const std::string& s, int max) {
  // At most nine digits: n then stays within 999999999 and the multiplication below cannot
  // overflow an int.
  if (s.empty() || s.size() > 9) return std::nullopt;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > max) return std::nullopt;
  return n;
}

}  // namespace

std::optional<ClientArgs> ClientArgs::Parse(const std::vector<std::string>& args) {
  ClientArgs parsed;
  parsed.args_ = args;
  for (std::size_t n : {1, 2, 3, 6})
    if (parsed.Arg(n).empty()) return std::nullopt;
  return parsed;
}

const std::string& ClientArgs::Arg(std::size_t n) const {
  static const std::string kNone;
  // The reference points into args_ or to the static empty string, so it must not outlive this
  // object.
  return n >= 1 && n <= args_.size() ? args_[n - 1] : kNone;
}

std::optional<int> ClientArgs::timeoutSeconds() const {
  if (Arg(5).empty()) return kDefaultServerTimeout;
  // The longest time-out is one day, 86400 seconds.
  return PositiveNumber(Arg(5), 24 * 3600);
}

std::optional<int> ClientArgs::port() const { return PositiveNumber(Arg(2), 65535); }

std::optional<std::string> CheckClientVersion(const std::string& folder,
                                              const std::string& systemVersion) {
  const std::string path = VersionFilePath(folder, kClientVersionFile);
  const auto required = ReadVersionFile(path);
  if (!required) return "Не возможно выполнить печать ПФ, не найден файл \"" + path + "\" !";
  // Compared byte for byte: "8.0" followed by a line end does not match.
  if (*required != kClientVersion)
    return "Не возможно выполнить печать ПФ, т.к. текущая версия компонента \"" +
           std::string(kClientVersion) + "\", а Quillon " + systemVersion + " требуется версия \"" +
           *required + "\" ! Обратитесь за помощью к администратору.";
  return std::nullopt;
}

}  // namespace quillon
