// A render worker of the server (see render_protocol.h): starts the toolkit
// once and prepares the reports the server sends it, one after another.
//   quillon-server --render-worker REPORTS MEMORY-MB
// It retires after REPORTS reports, or after a report that left it using
// more than MEMORY-MB of memory.
#pragma once

namespace quillon {

int RunRenderWorker(int argc, char* argv[]);

}  // namespace quillon
