#include "terminal/screen/pictures/picture_format.h"

#include <cstring>

namespace terminal::screen {
namespace {

bool starts(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t n) {
  return size >= n && std::memcmp(data, magic, n) == 0;
}

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

}  // namespace

PictureFormat picture_format_of(const std::uint8_t* data, std::size_t size) {
  if (starts(data, size, "\xFF\xD8\xFF", 3)) return PictureFormat::Jpeg;
  if (starts(data, size, "BM", 2)) return PictureFormat::Bmp;
  // Icons and cursors: reserved 0, type 1 or 2, at least one entry.
  if (size >= 6 && data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2) && data[3] == 0 &&
      (data[4] | data[5]) != 0)
    return PictureFormat::Icon;
  if (starts(data, size, "\x89PNG\r\n\x1a\n", 8)) return PictureFormat::Png;
  if (starts(data, size, "GIF87a", 6) || starts(data, size, "GIF89a", 6)) return PictureFormat::Gif;
  // A placeable metafile, or a plain one: type 1 (memory) or 2 (disk),
  // header size 9 words.
  if (starts(data, size, "\xD7\xCD\xC6\x9A", 4)) return PictureFormat::Wmf;
  if (size >= 4 && (data[0] == 1 || data[0] == 2) && data[1] == 0 && data[2] == 9 && data[3] == 0)
    return PictureFormat::Wmf;
  // Enhanced metafile: the first record is the header (type 1) with the
  // signature " EMF" at offset 40.
  if (size >= 44 && le32(data) == 1 && std::memcmp(data + 40, " EMF", 4) == 0)
    return PictureFormat::Emf;
  return PictureFormat::Unknown;
}

}  // namespace terminal::screen
