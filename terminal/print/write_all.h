// Writing a whole buffer to a descriptor, across short writes and signals.
#pragma once

#include <cstddef>
#include <string>

namespace terminal {

// Writes until all `length` bytes are out or a write fails; returns the
// number written.
std::size_t WriteAll(int fd, const unsigned char* bytes, std::size_t length);

// Why a write failed, for the user: a full disk (or a file that may grow no
// further) in words, any other error as the system words it.
std::string WriteFailureReason(int error);

}  // namespace terminal
