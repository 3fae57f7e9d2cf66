// The surroundings of the host's print and file commands in a test: a
// private temporary folder (TMPDIR and the preview folder), the channel's
// fakes and a local file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "terminal/print/local_file.h"
#include "terminal/print/print_channel.h"
#include "terminal/print/testing/print_channel_fakes.h"
#include "tests/scoped_env.h"
#include "tests/temp_dir.h"

namespace terminal::print::testing {

class PrintCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tmp_.path();
    env_.Set("TMPDIR", dir_);
    config_.previewDir = dir_;
  }

  tests::TempDir tmp_;
  tests::ScopedEnv env_;
  std::string dir_;
  PrintChannelConfig config_;
  FakeHost host_;
  FakePages pages_;
  FakeRaw raw_;
  LocalFile local_;
};

}  // namespace terminal::print::testing
