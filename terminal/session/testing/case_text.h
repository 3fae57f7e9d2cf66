// Quoted texts of the data-driven case files: C-style escapes
// \r \n \t \b \e (ESC) \0 \\ \" \xHH between the first and the last quote.
#pragma once

#include <stdexcept>
#include <string>

namespace session::testing {

inline std::string Unquote(const std::string& s, const std::string& where) {
  const std::size_t a = s.find('"');
  const std::size_t b = s.rfind('"');
  if (a == std::string::npos || b == a) throw std::runtime_error(where + ": text expected");
  std::string out;
  for (std::size_t i = a + 1; i < b; ++i) {
    if (s[i] != '\\') {
      out.push_back(s[i]);
      continue;
    }
    const char e = s[++i];
    switch (e) {
      case 'r': out.push_back('\r'); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'b': out.push_back('\b'); break;
      case 'e': out.push_back('\x1b'); break;
      case '0': out.push_back('\0'); break;
      case 'x':
        out.push_back(char(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
        i += 2;
        break;
      default: out.push_back(e); break;
    }
  }
  return out;
}

}  // namespace session::testing
