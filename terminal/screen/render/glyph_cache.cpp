/*
 * Keeps finished cell drawings in a ring of slots and finds them through an open-addressed hash
 * table of slot numbers. A save takes the slot after the last one written, removes its old table
 * entry, copies the pixels in and links the slot under its new hash. A load probes the table and
 * copies the block out on a match. Slot numbers start at 1, so that 0 can mean both a free table
 * entry and a miss.
 */
#include "terminal/screen/render/glyph_cache.h"

#include <algorithm>
#include <cstring>

namespace terminal::screen {
namespace {

struct Hasher {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  void add(std::uint64_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); }
};

}  // namespace

std::size_t cell_drawing_hash(const FCHAR_INFO& c) {
  Hasher k;
  // Fields are packed side by side into 64-bit words; going through the unsigned type of the same
  // width keeps a negative value from sign-extending over its neighbours.
  k.add(std::uint64_t(c.IsUnicode) | std::uint64_t(c.Char) << 8 | std::uint64_t(c.Attr) << 24 |
        std::uint64_t(std::uint16_t(c.PointerShape)) << 40);
  k.add(std::uint64_t(c.BackPicture.id()) | std::uint64_t(c.BackPictureAttr) << 32 |
        std::uint64_t(std::uint16_t(c.BackPicturePlace)) << 48);
  k.add(std::uint64_t(std::uint16_t(c.BackPictureTransparency)) |
        std::uint64_t(std::uint32_t(c.LineLeft)) << 16);
  k.add(std::uint64_t(std::uint32_t(c.LineTop)) | std::uint64_t(std::uint32_t(c.LineRight)) << 32);
  k.add(std::uint64_t(std::uint32_t(c.LineBottom)) | std::uint64_t(c.LineColor) << 32);
  k.add(std::uint64_t(c.LineFill) | std::uint64_t(c.LineFillColor) << 8 |
        std::uint64_t(c.Picture.id()) << 32);
  k.add(std::uint64_t(std::uint16_t(c.PictureStore)) |
        std::uint64_t(std::uint16_t(c.PictureWidth)) << 16 |
        std::uint64_t(std::uint16_t(c.PictureHeight)) << 32 |
        std::uint64_t(std::uint16_t(c.PictureCol)) << 48);
  k.add(std::uint64_t(std::uint16_t(c.PictureRow)) | std::uint64_t(c.PictureStretch) << 16 |
        std::uint64_t(std::uint16_t(c.PictureTransparency)) << 24 |
        std::uint64_t(c.PictureFlag) << 40 | std::uint64_t(c.PictureHAlign) << 48 |
        std::uint64_t(c.PictureVAlign) << 56);
  k.add(c.PictureFit);
  for (int i = 0; i < 4; ++i) {
    k.add(std::uint32_t(c.PictureExtra[i]));
    k.add(std::uint64_t(std::uint16_t(c.Extra1[i])) | std::uint64_t(std::uint16_t(c.Extra2[i]))
                                                          << 16);
  }
  k.add(std::uint64_t(c.Extra1Text.id()) | std::uint64_t(c.Extra2Text.id()) << 32);
  // The table index uses only the low 13 bits, so the high bits are folded down into them.
  return static_cast<std::size_t>(k.h ^ (k.h >> 29));
}

void GlyphCache::reset(int cell_width, int cell_height) {
  width_ = std::max(1, cell_width);
  height_ = std::max(1, cell_height);
  // Blocks of the old cell size cannot be reused, so the pages go too; clear() alone keeps them
  // for refilling.
  pages_.clear();
  clear();
}

void GlyphCache::clear() {
  // Slots and table must be emptied together: a slot still marked used but absent from the table
  // would make unlink() probe forever.
  for (Slot& s : slots_) s = Slot{};
  std::fill(table_.begin(), table_.end(), 0);
  last_ = 0;
}

std::uint32_t* GlyphCache::pixels(int slot) const {
  // Slot 256 is the last block of page 0, slot 257 the first of page 1.
  const int page = (slot - 1) / kPageSlots, index = (slot - 1) % kPageSlots;
  const std::size_t block = std::size_t(width_) * height_;
  return pages_[page].get() + index * block;
}

int GlyphCache::find(const FCHAR_INFO& cell) const { return find(cell, cell_drawing_hash(cell)); }

int GlyphCache::find(const FCHAR_INFO& cell, std::size_t hash) const {
  if (last_ == 0 || !cell.Picture.empty()) return 0;
  // The probe ends because at most 4095 of the 8192 entries are taken, so a free one is always
  // met.
  for (std::size_t i = hash & (kTableSize - 1);; i = (i + 1) & (kTableSize - 1)) {
    const int slot = table_[i];
    if (slot == 0) return 0;
    const Slot& s = slots_[slot];
    // Comparing hashes first rejects most other cells cheaply; the full comparison decides, since
    // different cells can share a hash.
    if (s.hash == hash && same_drawing(s.cell, cell)) return slot;
  }
}

void GlyphCache::copy_out(int slot, std::uint32_t* dst, int stride) const {
  const std::uint32_t* src = pixels(slot);
  for (int y = 0; y < height_; ++y)
    std::memcpy(dst + std::size_t(y) * stride, src + std::size_t(y) * width_,
                sizeof(std::uint32_t) * width_);
}

bool GlyphCache::load(const FCHAR_INFO& cell, std::size_t hash, std::uint32_t* dst,
                      int stride) const {
  const int slot = find(cell, hash);
  if (slot == 0) return false;
  copy_out(slot, dst, stride);
  return true;
}

// Linear probing with backward-shift deletion, so lookups never meet
// tombstones however often slots are recycled.
void GlyphCache::unlink(int slot) {
  // The slot must be linked and still hold the hash it was linked under, or this search would not
  // find it.
  std::size_t i = slots_[slot].hash & (kTableSize - 1);
  while (table_[i] != slot) i = (i + 1) & (kTableSize - 1);
  for (std::size_t j = (i + 1) & (kTableSize - 1);; j = (j + 1) & (kTableSize - 1)) {
    const int moving = table_[j];
    if (moving == 0) break;
    // With the hole at 5 and an entry at 7, home 6 stays, but home 4 moves to 5, as a probe from 4
    // would stop at the hole.
    const std::size_t home = slots_[moving].hash & (kTableSize - 1);
    // Move the entry into the hole unless its home lies cyclically in (i, j].
    const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (!stays) {
      table_[i] = table_[j];
      i = j;
    }
  }
  table_[i] = 0;
}

void GlyphCache::link(int slot) {
  std::size_t i = slots_[slot].hash & (kTableSize - 1);
  while (table_[i] != 0) i = (i + 1) & (kTableSize - 1);
  table_[i] = static_cast<std::uint16_t>(slot);
}

int GlyphCache::save(const FCHAR_INFO& cell, std::size_t hash, const std::uint32_t* src,
                     int stride) {
  if (!cell.Picture.empty()) return 0;
  // From 0 this gives slot 1, from 4094 slot 4095, and from 4095 slot 1 again.
  const int slot = last_ % kSlots + 1;
  const std::size_t page = (slot - 1) / kPageSlots;
  if (pages_.size() <= page) pages_.resize(page + 1);
  // Pages are allocated on first use and before the slot is touched, so a failed allocation leaves
  // the stored drawings intact.
  if (!pages_[page])
    pages_[page].reset(new std::uint32_t[std::size_t(kPageSlots) * width_ * height_]);
  last_ = slot;
  Slot& s = slots_[slot];
  if (s.used) {
    // Must come before the slot's hash is overwritten, because unlink() starts its search from the
    // old one.
    unlink(slot);
    s.used = false;
  }
  std::uint32_t* dst = pixels(slot);
  for (int y = 0; y < height_; ++y)
    std::memcpy(dst + std::size_t(y) * width_, src + std::size_t(y) * stride,
                sizeof(std::uint32_t) * width_);
  s.cell = cell;
  s.cell.Dirty = 0;
  s.hash = hash;
  s.used = true;
  link(slot);
  return slot;
}

}  // namespace terminal::screen
