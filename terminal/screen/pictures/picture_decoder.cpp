/*
 * Sends a picture's bytes to the decoder that their content calls for, then brings the resulting
 * image to one pixel format.
 */
#include "terminal/screen/pictures/picture_decoder.h"

#include "terminal/screen/pictures/picture_format.h"

namespace terminal::screen {

DecodedPicture decode_picture(const std::uint8_t* data, std::size_t size) {
  DecodedPicture d;
  switch (picture_format_of(data, size)) {
    case PictureFormat::Jpeg: d = decode_jpeg(data, size); break;
    case PictureFormat::Bmp: d = decode_with_qt(data, size, "bmp"); break;
    case PictureFormat::Icon: d = decode_with_qt(data, size, "ico"); break;
    case PictureFormat::Png: d = decode_with_qt(data, size, "png"); break;
    case PictureFormat::Gif: d = decode_with_qt(data, size, "gif"); break;
    case PictureFormat::Wmf: d = decode_wmf(data, size); break;
    case PictureFormat::Emf: d = decode_emf(data, size); break;
    case PictureFormat::Unknown: return picture_failure("формат картинки не распознан");
  }
  // Code that reads scan lines as raw premultiplied 32-bit pixels, as the painter does, depends on
  // this conversion. A null image skips it and keeps its error.
  if (!d.image.isNull() && d.image.format() != QImage::Format_ARGB32_Premultiplied)
    d.image = d.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return d;
}

}  // namespace terminal::screen
