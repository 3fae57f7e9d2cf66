/*
 * Reads length-prefixed values from a file through one fixed buffer. ReadLength parses the digits
 * byte by byte through NextByte, while ReadBytes and CopyValue take the value in chunks straight
 * from the buffer. They share the buffer position and the count of consumed bytes, which must
 * advance together because the length check relies on that count. A caller uses ReadLength first
 * and then ReadBytes with its result; CopyValue does both steps itself.
 */
#include "quillon/common/length_prefixed.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "quillon/common/print_data_error.h"

namespace quillon {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;
// The largest 18-digit number is below 2^64, so the sum in ReadLength cannot overflow.
constexpr int kMaxLengthDigits = 18;

void WriteOrThrow(std::FILE* out, const char* bytes, std::size_t n, const std::string& outPath) {
  if (n && std::fwrite(bytes, 1, n, out) != n)
    throw FileOpenError(outPath, "Не удается записать файл");
}

}  // namespace

LengthPrefixedReader::LengthPrefixedReader(const std::string& path)
    : path_(path), buffer_(kBufferSize) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) throw FileOpenError(path, "Не удается открыть файл");
  struct stat st {};
  if (::fstat(::fileno(file_), &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
}

LengthPrefixedReader::~LengthPrefixedReader() {
  if (file_) std::fclose(file_);
}

void LengthPrefixedReader::Fill() {
  pos_ = 0;
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
}

int LengthPrefixedReader::NextByte() {
  // Both positions start at 0, so the first call fills the buffer.
  if (pos_ == end_) {
    Fill();
    if (end_ == 0) return -1;
  }
  ++offset_;
  // Without the cast a byte of 0x80 or more could come out negative and pass for the end of the
  // file.
  return static_cast<unsigned char>(buffer_[pos_++]);
}

std::uint64_t LengthPrefixedReader::ReadLength(const std::string& what) {
  std::uint64_t value = 0;
  int digits = 0;
  for (;;) {
    const int c = NextByte();
    if (c < 0) throw DamagedFile(path_, what + ": файл кончается внутри длины");
    if (c == '#') break;
    if (c < '0' || c > '9')
      throw DamagedFile(path_, what + ": вместо длины стоит не цифра (смещение " +
                                   std::to_string(offset_ - 1) + ")");
    if (++digits > kMaxLengthDigits) throw DamagedFile(path_, what + ": длина слишком велика");
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (digits == 0) throw DamagedFile(path_, what + ": длина пуста");
  // The "#" is already consumed here. In the 5-byte file "3#abc" the offset is 2 and 3 bytes are
  // left, so 3 passes and "4#abc" throws.
  if (value > size_ - offset_) throw DamagedFile(path_, what + ": длина больше остатка файла");
  return value;
}

void LengthPrefixedReader::ReadBytes(std::uint64_t length, std::string& out,
                                     const std::string& what) {
  out.clear();
  out.reserve(static_cast<std::size_t>(length));
  while (length > 0) {
    if (pos_ == end_) {
      Fill();
      if (end_ == 0) throw DamagedFile(path_, what + ": файл кончается внутри значения");
    }
    // Takes what the buffer still holds, at most the rest of the value; a value longer than the
    // buffer needs several rounds.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, end_ - pos_));
    out.append(buffer_.data() + pos_, n);
    pos_ += n;
    offset_ += n;
    length -= n;
  }
}

void LengthPrefixedReader::CopyValue(std::FILE* out, const std::string& outPath,
                                     const std::string& what) {
  std::uint64_t length = ReadLength(what);
  const std::string prefix = std::to_string(length) + "#";
  WriteOrThrow(out, prefix.data(), prefix.size(), outPath);
  // Goes through the buffer piece by piece, so memory use does not grow with the value.
  while (length > 0) {
    if (pos_ == end_) {
      Fill();
      if (end_ == 0) throw DamagedFile(path_, what + ": файл кончается внутри значения");
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, end_ - pos_));
    WriteOrThrow(out, buffer_.data() + pos_, n, outPath);
    pos_ += n;
    offset_ += n;
    length -= n;
  }
}

void LengthPrefixedReader::Rewind() {
  std::rewind(file_);
  // Drops the buffered bytes; otherwise the next read would continue with data from the old
  // position.
  pos_ = end_ = 0;
  offset_ = 0;
}

}  // namespace quillon
