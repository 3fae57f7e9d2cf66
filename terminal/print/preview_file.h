// The preview file: "prev.txt", or "prev1.txt", "prev2.txt", ... when the
// earlier names exist, in the working directory.
#pragma once

#include <string>

namespace terminal::print {

struct PreviewFile {
  int fd = -1;       // open for reading and writing
  std::string name;  // relative to the working directory
};

// Creates the first free name of base + ".txt", base + N + ".txt" (N = 1,
// 2, ...) in `dir` ("" for the working directory). fd is -1 when the file
// could not be created.
PreviewFile CreatePreviewFile(const std::string& base, const std::string& dir = "");

}  // namespace terminal::print
