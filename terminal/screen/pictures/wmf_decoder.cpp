#include "terminal/screen/pictures/picture_decoder.h"

namespace terminal::screen {

DecodedPicture decode_wmf(const std::uint8_t*, std::size_t) { return picture_failure("WMF: не поддерживается"); }

}  // namespace terminal::screen
