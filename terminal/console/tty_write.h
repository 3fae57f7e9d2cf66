// Writing whole buffers to the terminal.
#pragma once

#include <string_view>

namespace terminal::console {

// Writes every byte to fd, retrying after signals and while a non-blocking
// descriptor is full; throws std::system_error when the terminal refuses.
void write_all(int fd, std::string_view bytes);

}  // namespace terminal::console
