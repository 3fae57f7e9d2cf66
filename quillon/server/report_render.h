// One report prepared in a child process of the server, so that runs go on
// side by side and a run that fails or hangs cannot harm the server:
//   quillon-server --render DATA TEMPLATE OUTPUT.pdf ERRORS.txt
// Works in the folder of OUTPUT (a private one); exit code 0 on success,
// else the reasons in ERRORS.txt, one per line.
#pragma once

namespace quillon {

constexpr char kRenderOption[] = "--render";

int RunRenderChild(int argc, char* argv[]);

}  // namespace quillon
