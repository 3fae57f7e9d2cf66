/*
 * Checks the splitting of bytes into lines against a table, then a write and read back through a
 * temporary file, including paths that cannot be opened.
 */
#include "vidette/text_lines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vidette {
namespace {

TEST(TextLines, LineEndings) {
  struct Case {
    std::string bytes;
    TextLines lines;
  };
  // Only CR LF is a pair: in "a\n\rb" the LF and the CR each end a line, which leaves an empty
  // line between "a" and "b".
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"\r\n\r\n", {"", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {std::string("\x1b\r\nx\tz\x80\xff", 8), {"\x1b", "x\tz\x80\xff"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.bytes), c.lines) << c.bytes;
}

TEST(TextLines, WriteEndsEveryLineWithCrLfAndKeepsBreaks) {
  char dir[] = "/tmp/vidette-lines-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string path = std::string(dir) + "/out.txt";
  ASSERT_TRUE(WriteTextFile(path, {"a\tb", "\x1b", ""}));
  // Binary mode, so that the comparison sees the very bytes written.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes, "a\tb\r\n\x1b\r\n\r\n");
  TextLines back;
  ASSERT_TRUE(ReadTextFile(path, back));
  // The empty last line survives because it has its own CR LF after the one that ends the ESC
  // line.
  EXPECT_EQ(back, (TextLines{"a\tb", "\x1b", ""}));
  EXPECT_FALSE(ReadTextFile(std::string(dir) + "/missing", back));
  EXPECT_FALSE(WriteTextFile(std::string(dir) + "/no/such/dir.txt", back));
  // rmdir removes only an empty folder, so the file goes first.
  std::remove(path.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace vidette
