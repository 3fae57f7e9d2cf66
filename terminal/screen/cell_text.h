// Short texts held by screen cells (picture names, extra texts). Each distinct
// text is stored once in a process-wide pool and a cell keeps a 32-bit handle,
// so cells copy and compare as plain values. The empty text is handle 0.
//
// The pool only grows: every distinct text the host has ever named stays
// until the process ends. Hosts name a small, fixed set of pictures, so this
// costs little; the handle of a text never changes, which is what lets the
// renderer's glyph cache compare names by handle.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace terminal::screen {

class CellText {
 public:
  CellText() = default;
  // Interns `text` (the empty text needs no pool entry).
  explicit CellText(std::string_view text);

  bool empty() const { return id_ == 0; }
  // The text itself; a copy, since the pool may grow on another thread.
  std::string str() const;
  std::uint32_t id() const { return id_; }

  friend bool operator==(CellText a, CellText b) { return a.id_ == b.id_; }
  friend bool operator!=(CellText a, CellText b) { return a.id_ != b.id_; }

 private:
  std::uint32_t id_ = 0;
};

}  // namespace terminal::screen
