/*
 * Refuses picture sizes that are not positive or that pass the side or the byte limit, giving the
 * reason as text.
 */
#include "terminal/screen/pictures/picture_limits.h"

namespace terminal::screen {

std::string picture_size_refusal(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0)
    return "размер картинки " + std::to_string(width) + " × " + std::to_string(height) +
           " недопустим";
  // The sides are tested first, so the product cannot overflow. 4096 x 4096 is exactly 64 MB and
  // passes.
  if (width > kPictureSideMax || height > kPictureSideMax ||
      width * height * 4 > kPicturePixelBytesMax)
    return "картинка " + std::to_string(width) + " × " + std::to_string(height) +
           " больше предела (" + std::to_string(kPictureSideMax) + " точек по стороне, " +
           std::to_string(kPicturePixelBytesMax / (1024 * 1024)) + " МБ)";
  return {};
}

}  // namespace terminal::screen
