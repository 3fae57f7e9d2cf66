// The dot-matrix output: the pages on the character grid, sent as one raw
// job to a printer queue.
#pragma once

#include <string>

#include "quillon/common/page_document.h"

namespace quillon {

// False with the reason in `error` when the queue does not exist or refuses
// the job.
bool PrintDotMatrix(const PageDocument& doc, const std::string& printer, const std::string& title,
                    int copies, std::string& error);

}  // namespace quillon
