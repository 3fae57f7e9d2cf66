/*
 * Checks the byte rules of a Telnet stream by server type: compacting received blocks in place,
 * escaping bytes for the host, and measuring printable runs. Tables of literal cases fix the small
 * rules, then loops cover all byte values and pseudo-random blocks. The run-length test picks its
 * stop bytes with IsPrintable, so when both fail, look at the IsPrintable test first.
 */
#include "terminal/session/reader/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace terminal::session {
namespace {

struct CompactCase {
  const char* name;
  std::string in;
  int type;
  std::string out;
  bool skipLead;
};

TEST(CompactBlock, PairsAndCrNulPerServerType) {
  // Pairs are taken from the left: three 0xFF give one for the first two and keep the third, which
  // ends the block unpaired and sets skipLead. Inputs holding NUL need an explicit length, as a
  // plain literal would end at the NUL. Literals are split after \xff because a following 'b'
  // would be read as another hex digit.
  const CompactCase cases[] = {
      {"plain text untouched", "hello", 1, "hello", false},
      {"IAC IAC is one 0xFF",
       "a\xff\xff"
       "b",
       1,
       "a\xff"
       "b",
       false},
      {"three 0xFF leave one pair and an unpaired end", "\xff\xff\xff", 1, "\xff\xff", true},
      {"four 0xFF give two", "\xff\xff\xff\xff", 3, "\xff\xff", false},
      {"unpaired 0xFF at the end", "ab\xff", 1, "ab\xff", true},
      {"lone 0xFF inside stays",
       "a\xff"
       "b",
       1,
       "a\xff"
       "b",
       false},
      {"type 2 keeps pairs", "a\xff\xff", 2, "a\xff\xff", false},
      {"type 2 unpaired end does not skip", "a\xff", 2, "a\xff", false},
      {"CR NUL is CR on type 1", std::string("a\r\0b", 4), 1, "a\rb", false},
      {"CR NUL is CR on type 3", std::string("\r\0\r\0", 4), 3, "\r\r", false},
      {"CR NUL stays on type 2", std::string("a\r\0", 3), 2, std::string("a\r\0", 3), false},
      {"CR NUL stays on type 4", std::string("a\r\0", 3), 4, std::string("a\r\0", 3), false},
      {"CR at the end skips on type 1", "ab\r", 1, "ab\r", true},
      {"CR at the end does not skip on type 2", "ab\r", 2, "ab\r", false},
      {"CR LF untouched", "a\r\nb", 1, "a\r\nb", false},
      {"pair after CR NUL", std::string("\r\0\xff\xff", 4), 1, "\r\xff", false},
      {"empty", "", 1, "", false},
  };
  for (const CompactCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data = c.in;
    BlockEnd end;
    // Compaction overwrites the copy, so only the first n bytes are the result; what lies behind
    // them is left over.
    const std::size_t n =
        CompactBlock(reinterpret_cast<std::uint8_t*>(data.data()), data.size(), c.type, end);
    EXPECT_EQ(data.substr(0, n), c.out);
    EXPECT_EQ(end.skipLead, c.skipLead);
  }
}

struct EscapeCase {
  const char* name;
  std::string in;
  bool ext;
  int type;
  std::string out;
};

TEST(EscapeForHost, OnlyInExtendedModeAndNotOnType2) {
  // A lone CR gains a NUL on types 1 and 3 only, while 0xFF is doubled on type 4 as well. Type 2
  // and plain mode pass both bytes through.
  const EscapeCase cases[] = {
      {"plain mode unchanged", "\r\xff", false, 1, "\r\xff"},
      {"Enter on type 1", "\r", true, 1, std::string("\r\0", 2)},
      {"CR LF stays", "a\r\nb", true, 1, "a\r\nb"},
      {"CR inside", "a\rb", true, 3, std::string("a\r\0b", 4)},
      {"0xFF doubled", "\xff", true, 1, "\xff\xff"},
      {"0xFF doubled on type 4, CR kept", "\xff\r", true, 4, "\xff\xff\r"},
      {"type 2 unchanged", "\r\xff", true, 2, "\r\xff"},
      {"status reply unchanged", "1\x1b", true, 1, "1\x1b"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EscapeForHost(reinterpret_cast<const std::uint8_t*>(c.in.data()), c.in.size(), c.ext, c.type,
                  out);
    EXPECT_EQ(out, c.out);
  }
}

TEST(Printable, TheTwoByteRanges) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    // 0x7F and 0xFF lie outside both ranges, so neither mode accepts them.
    const bool plain = (b >= 0x20 && b <= 0x7E) || (b >= 0x80 && b <= 0xF1);
    EXPECT_EQ(IsPrintable(std::uint8_t(b), false), plain);
    EXPECT_EQ(IsPrintable(std::uint8_t(b), true), plain || (b >= 0xF2 && b <= 0xFE));
  }
}

TEST(PrintableRunLength, StopsAtTheFirstNonPrintableByteAnywhere) {
  for (bool ext : {false, true}) {
    for (int stop = 0; stop < 256; ++stop) {
      // A printable byte would not end the run at the chosen position.
      if (IsPrintable(std::uint8_t(stop), ext)) continue;
      // Both sides of 16 and the last byte before 32 are included, where a scan in 16-byte steps
      // would be likeliest to miscount.
      for (std::size_t at : {0u, 1u, 15u, 16u, 17u, 31u, 40u}) {
        std::string data(48, 'a');
        // 0xF1 is the highest byte printable in both modes; for stops at 31 and 40 the run has to
        // pass over it.
        data[20 % 48] = char(0xF1);
        data[at] = char(stop);
        const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
        ASSERT_EQ(PrintableRunLength(p, data.size(), ext), at) << stop << " at " << at;
        // With the length cut to just before the stop byte, the run must end at the length itself;
        // at 0 this is the empty block.
        ASSERT_EQ(PrintableRunLength(p, at, ext), at);
      }
    }
    // 0xF5 is printable in extended mode only, so the same 37 bytes give 37 or 0.
    const std::string all(37, char(0xF5));
    EXPECT_EQ(
        PrintableRunLength(reinterpret_cast<const std::uint8_t*>(all.data()), all.size(), ext),
        ext ? all.size() : 0u);
  }
}

TEST(CompactBlock, LongBlocksMatchAByteByByteCompaction) {
  // Blocks with runs of specials at every distance from each other.
  for (int type : {1, 2, 3}) {
    for (int seed = 0; seed < 50; ++seed) {
      std::string in;
      // The seed alone determines the block, so a failure repeats on each run. Unsigned arithmetic
      // wraps by definition.
      unsigned r = unsigned(seed) * 2654435761u + 7;
      for (int i = 0; i < 300; ++i) {
        r = r * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so higher ones are used. Three of the
        // eight values give special bytes, which makes pairs frequent.
        const unsigned k = (r >> 16) % 8;
        in.push_back(k == 0 ? '\xff' : k == 1 ? '\r' : k == 2 ? '\0' : char('a' + k));
      }
      std::string want;
      // A final CR has nothing after it and can be judged here. A final 0xFF may be the second
      // half of a pair, so the loop decides that.
      bool wantSkip = (type == 1 || type == 3) && in.back() == '\r';
      for (std::size_t i = 0; i < in.size(); ++i) {
        const bool hasNext = i + 1 < in.size();
        if (type != 2 && in[i] == '\xff' && hasNext && in[i + 1] == '\xff') {
          want.push_back('\xff');
          ++i;
        } else if ((type == 1 || type == 3) && in[i] == '\r' && hasNext && in[i + 1] == '\0') {
          want.push_back('\r');
          ++i;
        } else {
          if (type != 2 && in[i] == '\xff' && !hasNext) wantSkip = true;
          want.push_back(in[i]);
        }
      }
      std::string data = in;
      BlockEnd end;
      const std::size_t n =
          CompactBlock(reinterpret_cast<std::uint8_t*>(data.data()), data.size(), type, end);
      ASSERT_EQ(data.substr(0, n), want) << type << " " << seed;
      ASSERT_EQ(end.skipLead, wantSkip);
    }
  }
}

}  // namespace
}  // namespace terminal::session
