/*
 * Checks that CreatePreviewFile takes the first free name, takes a freed name again and gives
 * descriptor -1 when the folder is missing.
 */
#include "terminal/print/preview_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

namespace terminal::print {
namespace {

TEST(PreviewFileTest, TakesTheFirstFreeName) {
  char tmpl[] = "/tmp/preview-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    // The file stays after its descriptor is closed, so the next round finds the name taken.
    PreviewFile f = CreatePreviewFile("prev", dir);
    ASSERT_GE(f.fd, 0);
    EXPECT_EQ(::write(f.fd, "x", 1), 1);
    ::close(f.fd);
    names.push_back(f.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"prev.txt", "prev1.txt", "prev2.txt"}));
  std::filesystem::remove(dir + "/prev1.txt");
  PreviewFile again = CreatePreviewFile("prev", dir);
  EXPECT_EQ(again.name, "prev1.txt") << "a freed name is taken again";
  ::close(again.fd);
  // The open fails with something other than EEXIST, which ends the search at the first name.
  EXPECT_EQ(CreatePreviewFile("prev", dir + "/missing").fd, -1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace terminal::print
