// The demonstration host's picture screen: pictures it paints itself (a
// wallpaper tile, a framed badge, a logo) as BMP files, and the picture
// commands that send them and lay them out in cells.
#pragma once

#include <string>

namespace demohost {

// The bytes of the whole picture screen for a screen of cols x rows: store
// limits, the pictures, then cell transfers.
std::string PictureScreen(int cols, int rows);

// Names of the pictures the screen uses.
inline constexpr char kWallpaper[] = "wall";
inline constexpr char kBadge[] = "badge";
inline constexpr char kLogo[] = "logo";

}  // namespace demohost
