/*
 * Checks the cache on tiny 3 x 2 cells whose pixel values derive from a seed, so that a loaded
 * block tells which save it came from. The fixture's Save and Load wrap the cache calls, with an
 * empty vector standing for a miss. The cases run from single hits and misses to slot reuse, and
 * end with a random comparison against a simple model.
 */
#include "terminal/screen/render/glyph_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace terminal::screen {
namespace {

constexpr int kW = 3, kH = 2;

FCHAR_INFO Cell(std::uint16_t ch, std::uint16_t attr = 7) {
  FCHAR_INFO c;
  c.Char = ch;
  c.Attr = attr;
  return c;
}

std::vector<std::uint32_t> Pixels(std::uint32_t seed) {
  std::vector<std::uint32_t> px(kW * kH);
  // Six pixels per block stay below the factor 16, so blocks of different seeds share no value:
  // seed 5 gives 80 to 85.
  for (int i = 0; i < kW * kH; ++i) px[i] = seed * 16 + i;
  return px;
}

class GlyphCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { cache.reset(kW, kH); }
  int Save(const FCHAR_INFO& c, std::uint32_t seed) {
    return cache.save(c, Pixels(seed).data(), kW);
  }
  std::vector<std::uint32_t> Load(const FCHAR_INFO& c) {
    std::vector<std::uint32_t> px(kW * kH, 0);
    if (!cache.load(c, px.data(), kW)) return {};
    return px;
  }
  GlyphCache cache;
};

TEST_F(GlyphCacheTest, EmptyCacheMisses) {
  EXPECT_EQ(cache.last_slot(), 0);
  EXPECT_TRUE(Load(Cell('A')).empty());
}

TEST_F(GlyphCacheTest, FindsTheDrawingOfAnEqualCellWhateverItsDirtyFlag) {
  FCHAR_INFO a = Cell('A');
  a.Dirty = 1;
  EXPECT_EQ(Save(a, 5), 1);
  a.Dirty = 0;
  EXPECT_EQ(Load(a), Pixels(5));
  EXPECT_EQ(cache.slot_cell(1).Dirty, 0);

  // Each cell below differs from the stored one in a single field, so a match would mean that
  // field is ignored.
  FCHAR_INFO other_attr = Cell('A', 0x1E), other_line = Cell('A');
  other_line.LineTop = 1;
  FCHAR_INFO other_picture = Cell('A');
  other_picture.BackPicture = CellText("logo");
  FCHAR_INFO unicode = Cell('A');
  unicode.IsUnicode = 1;
  FCHAR_INFO pointer = Cell('A');
  pointer.PointerShape = -21;
  for (const FCHAR_INFO& c : {other_attr, other_line, other_picture, unicode, pointer})
    EXPECT_TRUE(Load(c).empty());
}

TEST_F(GlyphCacheTest, CellsWithALargePictureAreNeverCached) {
  FCHAR_INFO c = Cell('A');
  c.Picture = CellText("big.jpg");
  EXPECT_EQ(Save(c, 1), 0);
  EXPECT_EQ(cache.last_slot(), 0);
  // With something stored, the miss below comes from the picture test and not from the cache being
  // empty.
  Save(Cell('A'), 2);
  EXPECT_TRUE(Load(c).empty());
}

TEST_F(GlyphCacheTest, SlotsAreReusedInCyclicOrderAfter4095Stores) {
  // Distinct characters make every store a new cell, and the run crosses each page boundary.
  for (int i = 0; i < GlyphCache::kSlots; ++i) EXPECT_EQ(Save(Cell(i + 1), i), i + 1);
  EXPECT_EQ(cache.last_slot(), 4095);
  EXPECT_EQ(Save(Cell(60000), 9999), 1);  // slot 1 again
  EXPECT_TRUE(Load(Cell(1)).empty());     // its old cell is gone
  EXPECT_EQ(Load(Cell(2)), Pixels(1));
  EXPECT_EQ(Load(Cell(60000)), Pixels(9999));
  EXPECT_EQ(Save(Cell(60001), 1), 2);
  EXPECT_TRUE(Load(Cell(2)).empty());
}

TEST_F(GlyphCacheTest, ClearAndResetEmptyIt) {
  Save(Cell('A'), 1);
  cache.clear();
  EXPECT_TRUE(Load(Cell('A')).empty());
  EXPECT_EQ(cache.last_slot(), 0);
  EXPECT_EQ(Save(Cell('B'), 2), 1);
  cache.reset(4, 4);
  EXPECT_TRUE(Load(Cell('B')).empty());
}

// The hash lookup answers exactly what the slots hold, through many rounds
// of recycling: a reference ring of the stored cells says what must be found.
TEST_F(GlyphCacheTest, LookupAgreesWithTheSlotsThroughRecycling) {
  std::mt19937 rng(7);
  // 6001 characters times 3 attributes give 18003 keys for 4095 slots, so misses prevail and the
  // slots are recycled several times.
  std::uniform_int_distribution<int> pick(0, 6000);
  // -1 marks a ring position not yet filled.
  std::vector<std::pair<int, int>> ring(GlyphCache::kSlots, {-1, -1});
  std::map<std::pair<int, int>, int> live;
  int next = 0;
  for (int step = 0; step < 30000; ++step) {
    const std::pair<int, int> key{pick(rng), pick(rng) % 3};
    const FCHAR_INFO c = Cell(static_cast<std::uint16_t>(key.first), key.second);
    const int found = cache.find(c);
    // Fails both when a stored cell is lost from the table and when an overwritten one is still
    // found.
    ASSERT_EQ(found != 0, live.count(key) != 0) << "step " << step;
    if (found) {
      ASSERT_EQ(cache.slot_cell(found).Char, key.first);
      continue;
    }
    ASSERT_EQ(Save(c, step), next + 1);
    // The save has just overwritten this slot, so its old key leaves the model before the new one
    // enters.
    if (ring[next].first >= 0 && --live[ring[next]] == 0) live.erase(ring[next]);
    ring[next] = key;
    ++live[key];
    next = (next + 1) % GlyphCache::kSlots;
  }
}

}  // namespace
}  // namespace terminal::screen
