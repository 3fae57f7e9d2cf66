// Reading a configuration file whole, with a bound on its size taken before
// anything is allocated: a device such as /dev/zero or a huge file is
// refused instead of filling the memory.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Configuration files (Morva.ini, settings exports) are far smaller.
inline constexpr std::size_t kMaxConfigFileBytes = 1024 * 1024;

enum class ReadStatus { Ok, Missing, Directory, TooLarge, Unreadable };

// Reads the file at `path` into `content` when it holds at most `maxBytes`
// bytes; otherwise `content` is left empty and the status says why.
ReadStatus ReadFileBounded(const std::string& path, std::string& content,
                           std::size_t maxBytes = kMaxConfigFileBytes);
// The same for an open descriptor (standard input); it is not closed.
ReadStatus ReadFdBounded(int fd, std::string& content, std::size_t maxBytes = kMaxConfigFileBytes);

}  // namespace platform
