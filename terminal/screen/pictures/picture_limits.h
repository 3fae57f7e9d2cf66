// The largest picture the terminal decodes for the host: each side at most
// 8192 pixels and at most 64 MB of 32-bit pixels. Larger ones are refused
// before their pixels are allocated.
#pragma once

#include <cstdint>
#include <string>

namespace terminal::screen {

inline constexpr int kPictureSideMax = 8192;
inline constexpr std::int64_t kPicturePixelBytesMax = 64 * 1024 * 1024;

// Empty when a picture of w x h pixels may be decoded, else why not.
std::string picture_size_refusal(std::int64_t width, std::int64_t height);

}  // namespace terminal::screen
