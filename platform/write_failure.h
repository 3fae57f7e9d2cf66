// The words for a failed write that the programs show to the user.
#pragma once

#include <string>

namespace platform {

// Why a write failed: a full disk (or a file that may grow no further) in
// words, any other error as the system words it.
std::string WriteFailureReason(int error);

}  // namespace platform
