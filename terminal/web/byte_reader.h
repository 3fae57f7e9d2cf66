// Reads little-endian numbers and byte strings from a message with bounds
// checks: a read past the end marks the reader failed and yields zeros.
#pragma once

#include <cstdint>
#include <string_view>

namespace terminal::web {

class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

  unsigned u8() {
    if (pos_ + 1 > bytes_.size()) return fail();
    return static_cast<unsigned char>(bytes_[pos_++]);
  }
  unsigned u16() {
    const unsigned lo = u8();
    return lo | u8() << 8;
  }
  std::uint32_t u32() {
    const std::uint32_t lo = u16();
    return lo | std::uint32_t(u16()) << 16;
  }
  // `n` bytes; empty (and failed) when fewer are left.
  std::string_view bytes(std::size_t n) {
    if (n > bytes_.size() - pos_) {
      fail();
      return {};
    }
    std::string_view out = bytes_.substr(pos_, n);
    pos_ += n;
    return out;
  }

  bool ok() const { return ok_; }
  bool at_end() const { return pos_ == bytes_.size(); }

 private:
  unsigned fail() {
    ok_ = false;
    pos_ = bytes_.size();
    return 0;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace terminal::web
