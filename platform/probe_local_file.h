// Whether a local file exists, asked the way the host asks it: by trying to
// create the file exclusively.
#pragma once

#include <string>

#include "platform/paths.h"

namespace platform {

// '1' when `path` does not exist and could be created (it is removed again),
// '2' when it exists, '0' when it cannot be created for another reason.
char ProbeLocalFile(const std::string& path);
// The same for a host place: a drive place only inside its drive ('0' when
// its folder lies behind a link out of the drive).
char ProbeLocalFile(const HostPlace& place);

}  // namespace platform
