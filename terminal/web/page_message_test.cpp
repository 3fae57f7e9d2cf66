/*
 * Checks DecodePageMessage from both sides: hand-built byte strings it must decode, and variants
 * it must refuse. U16, U32 and Key build the fields, and GoodMessages supplies well-formed samples
 * shared by two of the tests. The refusal tests spoil one thing at a time, so a failure points at
 * the check that let the message through.
 */
#include "terminal/web/page_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace terminal::web {
namespace {

// Low byte first: U16(1000) is 0xE8 0x03. The braces build the string from a character list, so
// zero bytes stay in it, as in U16(24), 0x18 0x00.
std::string U16(unsigned v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string U32(std::uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
// Both texts get a one-byte length from size(), so this can also build texts over the decoder's
// limit, up to 255 bytes.
std::string Key(unsigned mods, unsigned loc, const std::string& code, const std::string& key) {
  return std::string{char(kMsgKey), char(mods), char(loc), char(code.size())} + code +
         char(key.size()) + key;
}

struct Good {
  const char* name;
  std::string bytes;
};

// The order matters: DecodesEveryKind takes the mouse message by its index, 3.
std::vector<Good> GoodMessages() {
  return {
      {"key", Key(kModCtrl | kModShift, 0, "KeyA", "A")},
      {"key with Cyrillic", Key(0, 0, "KeyF", "\xD0\xB0")},
      {"numpad key", Key(0, 3, "Numpad7", "Home")},
      {"mouse", std::string{char(kMsgMouse), char(MouseAction::Move), 2} + U16(79) + U16(24)},
      {"resize", std::string{char(kMsgResize)} + U16(132) + U16(43)},
      {"answer", std::string{char(kMsgAnswer)} + U32(7) + char(1) + U16(4) + "demo"},
      {"menu", std::string{char(kMsgMenu), char(MenuItem::CopyMark)}},
      {"paste", std::string{char(kMsgPaste)} + U32(5) + "hello"},
      {"drawn", std::string{char(kMsgDrawn)} + U32(12)},
  };
}

TEST(PageMessage, DecodesEveryKind) {
  for (const Good& g : GoodMessages()) EXPECT_TRUE(DecodePageMessage(g.bytes)) << g.name;
  const auto key = DecodePageMessage(Key(kModAlt, 1, "KeyQ", "q"));
  // An empty result ends the test here, before the next line would dereference it.
  ASSERT_TRUE(key);
  const auto& k = std::get<KeyMessage>(*key);
  EXPECT_EQ(k.modifiers, kModAlt);
  EXPECT_EQ(k.location, 1u);
  EXPECT_EQ(k.code, "KeyQ");
  EXPECT_EQ(k.key, "q");
  const auto mouse = DecodePageMessage(GoodMessages()[3].bytes);
  ASSERT_TRUE(mouse);
  EXPECT_EQ(std::get<MouseMessage>(*mouse).action, MouseAction::Move);
  EXPECT_EQ(std::get<MouseMessage>(*mouse).col, 79);
  EXPECT_EQ(std::get<MouseMessage>(*mouse).row, 24);
}

// A message cut anywhere, or with a byte too many, is no message.
TEST(PageMessage, CutOrLongerMessagesAreRefused) {
  // The cuts run from the empty message to one that lacks just its last byte.
  for (const Good& g : GoodMessages()) {
    for (std::size_t n = 0; n < g.bytes.size(); ++n)
      EXPECT_FALSE(DecodePageMessage(g.bytes.substr(0, n))) << g.name << " cut at " << n;
    EXPECT_FALSE(DecodePageMessage(g.bytes + '\0')) << g.name << " with a byte more";
  }
}

TEST(PageMessage, OutOfRangeValuesAreRefused) {
  // Length limits are tested one past the edge: 33 bytes for a code or key, 1025 for an answer,
  // kMaxPaste + 1 for a paste. The last case declares 4294967295 bytes and supplies none.
  const std::string cases[] = {
      std::string{char(0)},                                     // no such kind
      std::string{char(99), 1, 2},                              // no such kind
      Key(16, 0, "KeyA", "a"),                                  // unknown modifier
      Key(0, 4, "KeyA", "a"),                                   // unknown location
      Key(0, 0, std::string(33, 'K'), "a"),                     // code too long
      Key(0, 0, "KeyA", std::string(33, 'a')),                  // key too long
      Key(0, 0, "KeyA", "\xD0"),                                // cut UTF-8
      Key(0, 0, "KeyA", "\xC0\x80"),                            // overlong UTF-8
      Key(0, 0, "KeyA", "\xFF"),                                // not UTF-8
      std::string{char(kMsgMouse), 6, 0} + U16(1) + U16(1),     // unknown action
      std::string{char(kMsgMouse), 0, 3} + U16(1) + U16(1),     // unknown button
      std::string{char(kMsgMouse), 0, 0} + U16(1000) + U16(1),  // off any grid
      std::string{char(kMsgResize)} + U16(0) + U16(25),         // empty grid
      std::string{char(kMsgResize)} + U16(80) + U16(1001),      // too large
      std::string{char(kMsgAnswer)} + U32(1) + char(1) + U16(1025) + std::string(1025, 'x'),
      std::string{char(kMsgMenu), 9},  // no such item
      std::string{char(kMsgPaste)} + U32(kMaxPaste + 1) + std::string(kMaxPaste + 1, 'x'),
      std::string{char(kMsgPaste)} + U32(0xFFFFFFFF),  // length past the end
  };
  // The cut to 60 characters keeps the oversized paste out of the log.
  for (const std::string& c : cases)
    EXPECT_FALSE(DecodePageMessage(c)) << testing::PrintToString(c).substr(0, 60);
}

// kMaxPaste itself is allowed; together with the refusal of kMaxPaste + 1 above, this fixes the
// limit exactly.
TEST(PageMessage, LargestPasteIsTaken) {
  const auto m = DecodePageMessage(std::string{char(kMsgPaste)} + U32(kMaxPaste) +
                                   std::string(kMaxPaste, 'x'));
  ASSERT_TRUE(m);
  EXPECT_EQ(std::get<PasteMessage>(*m).text.size(), kMaxPaste);
}

}  // namespace
}  // namespace terminal::web
