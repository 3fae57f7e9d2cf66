// Which kind of picture a file image holds, told from its first bytes (the
// host's type name only decides whether a picture may be loaded).
#pragma once

#include <cstddef>
#include <cstdint>

namespace terminal::screen {

enum class PictureFormat { Unknown, Jpeg, Bmp, Icon, Png, Gif, Wmf, Emf };

PictureFormat picture_format_of(const std::uint8_t* data, std::size_t size);

}  // namespace terminal::screen
