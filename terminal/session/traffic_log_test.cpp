/*
 * Checks the log by its exact bytes, read back while the log is still open, which works because
 * each record is flushed as it is written.
 */
#include "terminal/session/traffic_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/temp_dir.h"

namespace terminal::session {
namespace {

TEST(TrafficLog, WritesRawRecordsIntoAFreshFile) {
  tests::TempDir dir;
  const std::string path = dir.path() + "/traffic.log";
  { std::ofstream(path) << "old contents"; }
  ::chmod(path.c_str(), 0400);

  TrafficLog log;
  ASSERT_TRUE(log.Open(path));
  EXPECT_TRUE(log.enabled());
  log.Out("ab\0c", 4);
  log.In("\xFF\xFD\x01", 3);
  log.Out("", 0);
  // The length is given because the text holds a zero byte: 5 + 4 for the first record, 4 + 3 + 2
  // for the second and 5 for the empty one make 23.
  EXPECT_EQ(tests::ReadFile(path), std::string(" Out:ab\0c In:\xFF\xFD\x01 # Out:", 23));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(TrafficLog, MasksEverySecret) {
  tests::TempDir dir;
  const std::string path = dir.path() + "/traffic.log";
  TrafficLog log;
  ASSERT_TRUE(log.Open(path));
  log.AddSecret("pw");
  // Contains the secret added before it, so masking "pw" first would leave "long" and "1"
  // readable.
  log.AddSecret("longpw1");
  log.Out("login\rlongpw1\rpw\r", 17);
  log.In("pwpw", 4);
  const std::string text = tests::ReadFile(path);
  EXPECT_EQ(text.find("pw"), std::string::npos) << text;
  EXPECT_EQ(text, " Out:login\r********\r********\r In:**************** #");
}

TEST(TrafficLog, IsOffWithoutAFile) {
  TrafficLog log;
  EXPECT_FALSE(log.enabled());
  log.Out("x", 1);  // nothing to write to, nothing happens
  EXPECT_FALSE(log.Open("/nonexistent-folder/traffic.log"));
  EXPECT_FALSE(log.enabled());
}

}  // namespace
}  // namespace terminal::session
