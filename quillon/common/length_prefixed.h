// The length-prefixed values of the print-data and row files: decimal ASCII
// digits, "#", then that many bytes. A buffered reader that checks every
// length against the bytes that are left, so that no size read from the file
// is trusted before anything is allocated.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quillon {

class LengthPrefixedReader {
 public:
  // Opens the file; throws FileOpenError.
  explicit LengthPrefixedReader(const std::string& path);
  ~LengthPrefixedReader();
  LengthPrefixedReader(const LengthPrefixedReader&) = delete;
  LengthPrefixedReader& operator=(const LengthPrefixedReader&) = delete;

  // Reads "digits#" and returns the number; throws DamagedFile (with `what`
  // naming the value) at the end of the file, on a non-digit, on a number
  // of more than 18 digits, or on a length beyond the end of the file.
  std::uint64_t ReadLength(const std::string& what);
  // Reads exactly `length` bytes (already checked by ReadLength) into `out`.
  void ReadBytes(std::uint64_t length, std::string& out, const std::string& what);
  // Copies "L#" and the L bytes of one value to `out` unchanged.
  void CopyValue(std::FILE* out, const std::string& outPath, const std::string& what);
  // Moves back to the start of the file.
  void Rewind();

  std::uint64_t offset() const { return offset_; }
  std::uint64_t size() const { return size_; }
  const std::string& path() const { return path_; }

 private:
  int NextByte();  // -1 at the end of the file
  void Fill();

  std::string path_;
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t offset_ = 0;  // bytes consumed
  std::vector<char> buffer_;
  std::size_t pos_ = 0, end_ = 0;
};

}  // namespace quillon
