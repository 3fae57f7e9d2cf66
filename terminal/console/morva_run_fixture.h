// The surroundings of a morva started by a test: the runtime folder, the
// settings store and the CUPS server in the test's own folder (no CUPS
// there), a UTF-8 locale, no display, and sanitizer reports collected from
// files, since the program's standard error is its terminal.
#pragma once

#include <stdlib.h>

#include <memory>

#include "tests/sanitizer_log.h"
#include "tests/scoped_env.h"
#include "tests/temp_dir.h"

namespace terminal::console::testing {

inline std::unique_ptr<tests::SanitizerLog> IsolateMorvaRun(tests::ScopedEnv& env,
                                                            const tests::TempDir& dir) {
  env.Set("XDG_RUNTIME_DIR", dir.path());
  env.Set("VESTREL_REGISTRY", dir.File("registry.sqlite"));
  env.Set("CUPS_SERVER", dir.File("no-cups.sock"));
  env.Set("LC_ALL", "C.UTF-8");
  auto sanitizers = std::make_unique<tests::SanitizerLog>(env, dir.path());
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  return sanitizers;
}

}  // namespace terminal::console::testing
