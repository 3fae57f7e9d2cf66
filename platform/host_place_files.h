// Opening the files that host names lead to. A name inside a drive is opened
// beneath the drive's folder: no symbolic link takes it out of the folder,
// and the check is the opening itself, so nothing can swap a link in
// between.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/paths.h"

namespace platform {

// open(2) of the place with `flags` (O_CLOEXEC is added) and, with O_CREAT,
// `mode`. A drive place whose path leads out of the drive fails with EXDEV.
// Returns the descriptor, or -1 with errno set.
int OpenHostPlace(const HostPlace& place, int flags, mode_t mode = 0);

// The real path of an existing place, symbolic links resolved; "" when it
// does not exist or (a drive place) a link leads out of the drive.
std::string ExistingHostPlace(const HostPlace& place);

}  // namespace platform
