#include "terminal/print/eject_sequence.h"

#include <gtest/gtest.h>

#include <string>

namespace terminal::print {
namespace {

// Built from the count, so zero bytes inside a sequence are compared too.
std::string Bytes(const EjectSequence& e) {
  return std::string(reinterpret_cast<const char*>(e.bytes), e.count);
}

TEST(EjectSequenceTest, ParsesDecimalLists) {
  struct Case {
    const char* text;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"12", true, "\x0c"},
      {"", true, "\x0c"},
      {"27,69", true,
       "\x1b"
       "E"},
      {" 27 , 69 ", true,
       "\x1b"
       "E"},
      {"0,1,255", true, std::string("\x00\x01\xff", 3)},
      {"256,268", true, std::string("\x00\x0c", 2)},  // low eight bits
      {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", true,
       "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14"},
      {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21", false, "\x0c"},
      {"27,,69", false, "\x0c"},
      {"27,", false, "\x0c"},
      {"ESC", false, "\x0c"},
      {"-1", false, "\x0c"},
      {"0x1b", false, "\x0c"},
  };
  for (const Case& c : cases) {
    EjectSequence e;
    e.count = 0;
    EXPECT_EQ(ParseEjectSequence(c.text, e), c.ok) << c.text;
    EXPECT_EQ(Bytes(e), c.bytes) << c.text;
  }
}

}  // namespace
}  // namespace terminal::print
