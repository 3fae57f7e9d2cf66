// Reads the current print style from the settings store; the preview
// program never writes there.
#pragma once

#include "platform/settings_store.h"
#include "vidette/print_layout.h"

namespace vidette {

// The style named by CurrDoc ("По умолчанию" when absent) under the ini's
// root key. Absent values and texts that are not numbers (decimal, or
// hexadecimal after "0x") give the preview's defaults, or with silent the
// silent print's (colour 10, size 8).
PrintLayout ReadPrintStyle(const platform::RegIni& ini, bool silent);

}  // namespace vidette
