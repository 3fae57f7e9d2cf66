#include "terminal/screen/pictures/picture_decoder.h"

namespace terminal::screen {

DecodedPicture decode_emf(const std::uint8_t*, std::size_t) { return picture_failure("EMF: не поддерживается"); }

}  // namespace terminal::screen
