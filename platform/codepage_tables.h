// Mapping tables behind codepage.cpp.
#pragma once

#include <cstddef>

namespace platform::tables {

struct CasePair {
  char32_t from;
  char32_t to;
};

extern const char32_t kCp866[256];
extern const char32_t kCp1251[256];
extern const char32_t kCp1252[256];
// Sorted by `from`.
extern const CasePair kFold[];
extern const std::size_t kFoldSize;
extern const CasePair kUpper[];
extern const std::size_t kUpperSize;

}  // namespace platform::tables
