// The pages of a report run as a page document for the exporters.
#pragma once

#include <KReportRenderObjects>

#include "quillon/common/page_document.h"

namespace quillon {

// `dpi`: the resolution of the run (the screen's logical resolution).
PageDocument PagesOf(const ORODocument& document, double dpi);
// The resolution the engine lays pages out at.
double RenderDpi();

}  // namespace quillon
