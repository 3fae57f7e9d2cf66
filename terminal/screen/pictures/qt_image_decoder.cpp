// BMP, icons and cursors, PNG and GIF through Qt's image readers. The size
// each reader finds in the header is checked against the limits before it
// decodes; a BMP's pixel data must be as long as its header says, since
// Qt's reader fills the rows of a truncated file with whatever it finds.
#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <cstring>

#include "terminal/screen/pictures/picture_decoder.h"
#include "terminal/screen/pictures/picture_limits.h"

namespace terminal::screen {
namespace {

// Only the first entries of an icon file are looked at for the largest.
constexpr int kIconEntriesMax = 256;

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Empty when the BMP's headers and pixel data fit the file.
std::string bmp_refusal(const std::uint8_t* data, std::size_t size) {
  if (size < 26) return "BMP: файл обрезан";
  const std::uint32_t offset = le32(data + 10);
  const std::uint32_t header = le32(data + 14);
  std::int64_t width = 0, height = 0;
  unsigned bits = 0, compression = 0;
  if (header == 12) {
    width = le16(data + 18);
    height = le16(data + 20);
    bits = le16(data + 24);
  } else if (header >= 40 && size >= 14 + 40) {
    width = std::int32_t(le32(data + 18));
    height = std::int32_t(le32(data + 22));
    bits = le16(data + 28);
    compression = le32(data + 30);
  } else {
    return "BMP: заголовок повреждён";
  }
  if (height < 0) height = -height;
  if (std::string why = picture_size_refusal(width, height); !why.empty()) return why;
  if (offset >= size) return "BMP: файл обрезан";
  // Run-length encoded rows have no fixed length; their reader stops at
  // the end of the data.
  if (compression == 1 || compression == 2) return {};
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return "BMP: глубина цвета " + std::to_string(bits) + " не поддерживается";
  const std::int64_t stride = (width * bits + 31) / 32 * 4;
  if (std::int64_t(offset) + stride * height > std::int64_t(size)) return "BMP: файл обрезан";
  return {};
}

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// GIF: the reader allocates the logical screen, whatever the frames hold.
std::string gif_refusal(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return "GIF: файл обрезан";
  return picture_size_refusal(le16(data + 6), le16(data + 8));
}

// Icons: each entry's own picture (a PNG or a BMP without its file
// header) must lie in the file and within the limits, whatever the
// directory says of it.
std::string icon_refusal(const std::uint8_t* data, std::size_t size) {
  const int count = std::min<int>(le16(data + 4), kIconEntriesMax);
  if (size < 6 + std::size_t(count) * 16) return "ICO: каталог обрезан";
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* e = data + 6 + 16 * i;
    const std::uint64_t length = le32(e + 8), offset = le32(e + 12);
    if (offset > size || length > size - offset) return "ICO: картинка выходит за конец файла";
    const std::uint8_t* p = data + offset;
    std::int64_t w = 0, h = 0;
    if (length >= 24 && std::memcmp(p, "\x89PNG", 4) == 0) {
      w = be32(p + 16);
      h = be32(p + 20);
    } else if (length >= 12) {
      w = std::int32_t(le32(p + 4));
      h = std::abs(std::int64_t(std::int32_t(le32(p + 8)))) / 2;  // colours and mask
    } else {
      return "ICO: картинка повреждена";
    }
    if (std::string why = picture_size_refusal(w, std::max<std::int64_t>(h, 1)); !why.empty())
      return why;
  }
  return {};
}

}  // namespace

DecodedPicture decode_with_qt(const std::uint8_t* data, std::size_t size, const char* format) {
  if (size > std::size_t(INT32_MAX)) return picture_failure("файл картинки слишком велик");
  const std::string f(format);
  std::string refusal;
  if (f == "bmp") refusal = bmp_refusal(data, size);
  if (f == "gif") refusal = gif_refusal(data, size);
  if (f == "ico" && size >= 6) refusal = icon_refusal(data, size);
  if (!refusal.empty()) return picture_failure(refusal);
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setDecideFormatFromContent(false);
  if (f == "ico") {
    // The largest entry.
    int best = 0;
    std::int64_t best_area = -1;
    const int count = std::min(reader.imageCount(), kIconEntriesMax);
    for (int i = 0; i < count; ++i) {
      if (!reader.jumpToImage(i)) break;
      const QSize s = reader.size();
      const std::int64_t area = std::int64_t(s.width()) * s.height();
      if (s.isValid() && area > best_area) {
        best = i;
        best_area = area;
      }
    }
    reader.jumpToImage(best);
  }
  const QSize s = reader.size();
  if (!s.isValid()) return picture_failure(f + ": размер картинки не прочитан");
  if (std::string why = picture_size_refusal(s.width(), s.height()); !why.empty())
    return picture_failure(why);
  QImage image;
  if (!reader.read(&image)) return picture_failure(f + ": " + reader.errorString().toStdString());
  // What a reader gives must keep the limits too.
  if (std::string why = picture_size_refusal(image.width(), image.height()); !why.empty())
    return picture_failure(why);
  return DecodedPicture{image, {}};
}

}  // namespace terminal::screen
