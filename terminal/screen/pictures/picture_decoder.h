// Decodes a picture that the host sent, from memory: JPEG, BMP, icons and
// cursors, PNG, GIF, WMF and EMF, told apart by their content. The result
// is a 32-bit premultiplied image; a picture that cannot be decoded (or is
// too large, see picture_limits.h) gives a null image and the reason.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <string>

namespace terminal::screen {

struct DecodedPicture {
  QImage image;       // null on failure
  std::string error;  // why, on failure
};

DecodedPicture decode_picture(const std::uint8_t* data, std::size_t size);

// The decoders one by one (picture_decoder.cpp picks among them).
DecodedPicture decode_jpeg(const std::uint8_t* data, std::size_t size);
// BMP, icons and cursors (the largest entry), PNG and GIF through Qt's
// readers.
DecodedPicture decode_with_qt(const std::uint8_t* data, std::size_t size, const char* format);
DecodedPicture decode_wmf(const std::uint8_t* data, std::size_t size);
DecodedPicture decode_emf(const std::uint8_t* data, std::size_t size);

// A failure with its reason.
inline DecodedPicture picture_failure(std::string why) {
  return DecodedPicture{QImage(), std::move(why)};
}

}  // namespace terminal::screen
