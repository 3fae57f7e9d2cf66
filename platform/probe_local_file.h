// Whether a local file exists, asked the way the host asks it: by trying to
// create the file exclusively.
#pragma once

#include <string>

namespace platform {

// '1' when `path` does not exist and could be created (it is removed again),
// '2' when it exists, '0' when it cannot be created for another reason.
char ProbeLocalFile(const std::string& path);

}  // namespace platform
