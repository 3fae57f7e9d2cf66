// The glyph cache: the pixels of recently drawn cells with pictures or frame
// lines, so that such a cell drawn once is later copied instead of drawn
// again (cells that show only a character are tinted masks, see
// cell_renderer.h). 4095 slots are written in
// cyclic order (after slot 4095 comes slot 1 again); a slot is found
// through a hash of its cell. A cell matches a slot when they draw the same
// pixels (every field but Dirty is equal). Cells with a large picture are
// never stored nor taken from the cache.
//
// Pixels are 32-bit values as the back buffer holds them; each slot keeps a
// block of cell_width x cell_height of them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "terminal/screen/cell.h"

namespace terminal::screen {

// Hash of everything a cell draws (every field but Dirty).
std::size_t cell_drawing_hash(const FCHAR_INFO& cell);

class GlyphCache {
 public:
  static constexpr int kSlots = 4095;

  GlyphCache() = default;

  // Empties the cache and sets the cell size of its pixel blocks.
  void reset(int cell_width, int cell_height);
  // Empties the cache, keeping the cell size (pictures changed, so cached
  // drawings of their names are stale).
  void clear();

  // LoadScrCache: copies the slot's pixels to `dst` (rows `stride` pixels
  // apart) and returns true on a match; false is a miss.
  bool load(const FCHAR_INFO& cell, std::uint32_t* dst, int stride) const {
    return load(cell, cell_drawing_hash(cell), dst, stride);
  }
  bool load(const FCHAR_INFO& cell, std::size_t hash, std::uint32_t* dst, int stride) const;
  // SaveScrCache: takes the next slot in cyclic order and stores the cell
  // and its pixels from `src`. Returns the slot number, 0 when the cell is
  // not stored (it has a large picture).
  int save(const FCHAR_INFO& cell, const std::uint32_t* src, int stride) {
    return save(cell, cell_drawing_hash(cell), src, stride);
  }
  int save(const FCHAR_INFO& cell, std::size_t hash, const std::uint32_t* src, int stride);

  // Slot of the last store, 0 while nothing is stored.
  int last_slot() const { return last_; }
  // Slot holding a drawing of `cell`, 0 when none.
  int find(const FCHAR_INFO& cell) const;
  // The cell kept in a used slot (1..kSlots).
  const FCHAR_INFO& slot_cell(int slot) const { return slots_[slot].cell; }
  bool slot_used(int slot) const { return slots_[slot].used; }

 private:
  static constexpr int kTableSize = 8192;  // power of two, > 2 x kSlots
  static constexpr int kPageSlots = 256;

  struct Slot {
    FCHAR_INFO cell;
    std::size_t hash = 0;
    bool used = false;
  };

  std::uint32_t* pixels(int slot) const;
  int find(const FCHAR_INFO& cell, std::size_t hash) const;
  void copy_out(int slot, std::uint32_t* dst, int stride) const;
  void unlink(int slot);
  void link(int slot);

  int width_ = 1, height_ = 1;
  int last_ = 0;
  std::vector<Slot> slots_ = std::vector<Slot>(kSlots + 1);
  std::vector<std::uint16_t> table_ = std::vector<std::uint16_t>(kTableSize, 0);
  std::vector<std::unique_ptr<std::uint32_t[]>> pages_;
};

}  // namespace terminal::screen
