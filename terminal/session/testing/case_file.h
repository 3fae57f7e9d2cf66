// The data-driven case files of the reader's tests. A file is a list of
// cases: "case NAME" starts one, `block "TEXT"` adds a block of host bytes,
// lines whose verb the reader names as setup prepare the case, and every
// other line is a check that runs after the blocks before it. Blank lines
// and lines starting with '#' are comments. Quoted texts take C-style
// escapes \r \n \t \b \e (ESC) \0 \\ \" \xHH between the first and the last
// quote.
#pragma once

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace terminal::session::testing {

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

struct CaseLine {
  int number;  // in the file
  std::string verb;
  std::string rest;
};

struct CaseScript {
  std::string name;
  std::vector<CaseLine> setup;
  // blocks[k] is preceded by checks[k]; checks[blocks.size()] run when the
  // stream is over.
  std::vector<std::string> blocks;
  std::vector<std::vector<CaseLine>> checks{1};
};

inline std::vector<CaseScript> ReadCaseFile(
    const std::string& path, const std::function<bool(const std::string&)>& isSetup) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  std::vector<CaseScript> cases;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == '#') continue;
    std::istringstream words(text.substr(start));
    CaseLine line{number, "", ""};
    words >> line.verb;
    std::getline(words, line.rest);
    if (line.verb == "case") {
      cases.push_back(CaseScript{});
      cases.back().name = line.rest.substr(line.rest.find_first_not_of(' '));
      continue;
    }
    if (cases.empty()) throw std::runtime_error("line " + std::to_string(number) + ": no case");
    CaseScript& c = cases.back();
    if (line.verb == "block") {
      c.blocks.push_back(Unquote(line.rest, "line " + std::to_string(number)));
      c.checks.emplace_back();
    } else if (isSetup(line.verb)) {
      c.setup.push_back(line);
    } else {
      c.checks.back().push_back(line);
    }
  }
  return cases;
}

}  // namespace terminal::session::testing
