// Builds print-data files for tests and benchmarks: a description in INI
// text and length-prefixed values.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace quillon::testing {

// The prefix counts bytes, not characters, so a Cyrillic letter in UTF-8 adds two. Value("x")
// gives 1#x and an empty value gives 0#.
inline std::string Value(const std::string& bytes) {
  return std::to_string(bytes.size()) + "#" + bytes;
}

struct TestTable {
  std::string name;
  std::vector<std::string> columns;            // "Name#code"
  // Each row needs one value per column. Nothing here checks it, and a short row would make a
  // reader take the next row's values for its own.
  std::vector<std::vector<std::string>> rows;  // raw values
};

struct TestPrintData {
  // Each line must end in CR LF, because GrC is appended directly after it.
  std::string main = "";  // extra lines of [Main]
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> groups;
  std::vector<TestTable> tables;

  // Counts come from the vectors themselves, so they match what Bytes() writes. Section and key
  // numbers start at 1: tables[0] becomes Tb1 and its first column C1.
  std::string Description() const {
    std::string d = "[Main]\r\n" + main + "GrC=" + std::to_string(groups.size()) +
                    "\r\nTbC=" + std::to_string(tables.size()) + "\r\n";
    for (std::size_t g = 0; g < groups.size(); ++g) {
      d += "[Gr" + std::to_string(g + 1) + "]\r\nName=" + groups[g].first +
           "\r\nVarC=" + std::to_string(groups[g].second.size()) + "\r\n";
      for (std::size_t v = 0; v < groups[g].second.size(); ++v)
        d += "Var" + std::to_string(v + 1) + "=" + groups[g].second[v].first + "\r\nVarZn" +
             std::to_string(v + 1) + "=" + groups[g].second[v].second + "\r\n";
    }
    for (std::size_t k = 0; k < tables.size(); ++k) {
      const TestTable& t = tables[k];
      d += "[Tb" + std::to_string(k + 1) + "]\r\nName=" + t.name +
           "\r\nRowC=" + std::to_string(t.rows.size()) +
           "\r\nColC=" + std::to_string(t.columns.size()) + "\r\n";
      for (std::size_t i = 0; i < t.columns.size(); ++i)
        d += "C" + std::to_string(i + 1) + "=" + t.columns[i] + "\r\n";
    }
    return d;
  }

  // Values follow the description table by table and row by row with nothing between them, so
  // their order alone tells where each belongs.
  std::string Bytes() const {
    const std::string d = Description();
    std::string out = std::to_string(d.size()) + "#" + d;
    for (const TestTable& t : tables)
      for (const auto& row : t.rows)
        for (const auto& v : row) out += Value(v);
    return out;
  }

  void Write(const std::string& path) const { std::ofstream(path, std::ios::binary) << Bytes(); }
};

}  // namespace quillon::testing
