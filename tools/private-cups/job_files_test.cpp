/*
 * Checks the names given to jobs through a table of titles, and the saving of a file against a
 * real temporary folder. The saving test also runs without root, where it leaves the ownership
 * alone and skips that check.
 */
#include "tools/private-cups/job_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/temp_dir.h"

namespace privatecups {
namespace {

TEST(JobFileName, KeepsTheTitleInUtf8AndNamesWhatTheBytesAre) {
  // Two bytes a letter, so the limit of 120 falls between letters here and inside one once "x" is
  // put in front.
  std::string longTitle;
  for (int i = 0; i < 70; ++i) longTitle += "ж";  // 140 bytes
  struct Case {
    std::string title;
    int job;
    bool pdf;
    std::string name;
  } cases[] = {
      {"Счёт 1284", 7, true, "Счёт 1284-7.pdf"},
      {"Счёт 1284", 8, false, "Счёт 1284-8.prn"},
      {"../../etc/passwd", 1, true, "_._.._etc_passwd-1.pdf"},
      {"a\x1b[31mb\nc\x7f", 2, true, "a_[31mb_c_-2.pdf"},
      {".hidden", 3, true, "_hidden-3.pdf"},
      {"", 4, true, "job-4.pdf"},
      {longTitle, 5, true, longTitle.substr(0, 120) + "-5.pdf"},
      {"x" + longTitle, 6, true, "x" + longTitle.substr(0, 118) + "-6.pdf"},  // not in a letter
  };
  for (const Case& c : cases) EXPECT_EQ(JobFileName(c.title, c.job, c.pdf), c.name) << c.title;
  EXPECT_TRUE(IsPdf("%PDF-1.4\n"));
  EXPECT_FALSE(IsPdf("\x91\xe7\xa5\xe2 1284\r\n"));
  // Shorter than the five bytes compared, so it cannot match.
  EXPECT_FALSE(IsPdf("%PD"));
}

TEST(SaveJobFile, MakesANewPrivateFileAndNeverWritesThroughAnother) {
  tests::TempDir dir;
  // With no umask, only the mode SaveJobFile sets itself can keep others out.
  const mode_t oldMask = ::umask(0);
  const std::string path = dir.File("Счёт-1.pdf");
  // Only root may give a file away; -1 leaves the owner as it is.
  const bool root = ::geteuid() == 0;
  ASSERT_TRUE(SaveJobFile(path, "%PDF-1.4 bytes", root ? 65534 : -1, root ? 65534 : -1));
  ::umask(oldMask);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
  }
  EXPECT_EQ(tests::ReadFile(path), "%PDF-1.4 bytes");

  // An existing file stays as it is; a link is not followed.
  EXPECT_FALSE(SaveJobFile(path, "other", -1, -1));
  EXPECT_EQ(tests::ReadFile(path), "%PDF-1.4 bytes");
  const std::string victim = dir.File("victim"), link = dir.File("link.pdf");
  std::ofstream(victim) << "keep";
  std::filesystem::create_symlink(victim, link);
  EXPECT_FALSE(SaveJobFile(link, "other", -1, -1));
  EXPECT_EQ(tests::ReadFile(victim), "keep");
}

}  // namespace
}  // namespace privatecups
