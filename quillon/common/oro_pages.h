// The pages of a report run as a page document for the exporters: what
// preview, print and every export of the run share.
#pragma once

#include "quillon/common/page_document.h"
#include "quillon/common/page_exports.h"
#include "quillon/common/report_job.h"

namespace quillon {

// `dpi`: the resolution of the run (the screen's logical resolution).
PageDocument PagesOf(const RenderedReport& run, double dpi);
// The same one page at a time (the run outlives the stream).
PageStream PageStreamOf(const RenderedReport& run, double dpi);
// The resolution the engine lays pages out at.
double RenderDpi();

}  // namespace quillon
