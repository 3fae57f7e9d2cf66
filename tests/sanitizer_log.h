// Sends the sanitizers' reports of the programs a test starts into files of
// a folder, so that a fault is seen even in a program whose standard error
// goes nowhere (or into a terminal the test reads as a screen). Without
// sanitizers nothing is written and Reports() stays empty.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/scoped_env.h"
#include "tests/temp_dir.h"

namespace tests {

class SanitizerLog {
 public:
  SanitizerLog(ScopedEnv& env, const std::string& dir) : stem_(dir + "/sanitizer") {
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      const char* old = std::getenv(name);
      env.Set(name, (old && *old ? std::string(old) + ":" : std::string()) + "log_path=" + stem_);
    }
  }

  // Every report written so far.
  std::string Reports() const {
    std::string all;
    const std::filesystem::path dir = std::filesystem::path(stem_).parent_path();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
      if (entry.path().filename().string().rfind("sanitizer.", 0) == 0)
        all += ReadFile(entry.path().string());
    return all;
  }

 private:
  std::string stem_;
};

}  // namespace tests
