// Little-endian numbers appended to a byte string, for the page's frames.
#pragma once

#include <cstdint>
#include <string>

namespace terminal::web {

inline void put_u8(std::string& out, unsigned v) { out.push_back(char(v & 0xFF)); }
inline void put_u16(std::string& out, unsigned v) {
  put_u8(out, v);
  put_u8(out, v >> 8);
}
inline void put_u32(std::string& out, std::uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}

}  // namespace terminal::web
