// Writing a whole buffer to a descriptor, across short writes and signals.
#pragma once

#include <cstddef>

namespace platform {

// Writes until all `length` bytes are out or a write fails; returns the
// number written.
std::size_t WriteAll(int fd, const unsigned char* bytes, std::size_t length);

}  // namespace platform
