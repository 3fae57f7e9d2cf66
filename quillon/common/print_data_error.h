// Failures of the print-data readers: a file that cannot be opened or
// created, and a file whose content is damaged. Both carry the file's path
// and what was wrong, in Russian, for the user.
#pragma once

#include <stdexcept>
#include <string>

namespace quillon {

class PrintDataError : public std::runtime_error {
 public:
  PrintDataError(const std::string& path, const std::string& what)
      : std::runtime_error(what + ": " + path), path_(path) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The file cannot be opened for reading or created for writing.
class FileOpenError : public PrintDataError {
 public:
  using PrintDataError::PrintDataError;
};

// The file ends inside a length or a value, a length is not a decimal
// number or exceeds the file, or the description breaks a rule.
class DamagedFile : public PrintDataError {
 public:
  DamagedFile(const std::string& path, const std::string& what)
      : PrintDataError(path, "Файл данных печатной формы повреждён (" + what + ")") {}
};

}  // namespace quillon
