/*
 * Maps errno values to user text, counting an exhausted quota (EDQUOT) as a full disk.
 */
#include "platform/write_failure.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::string WriteFailureReason(int error) {
  if (error == ENOSPC || error == EFBIG || error == EDQUOT) return "на диске нет места";
  return std::strerror(error);
}

}  // namespace platform
