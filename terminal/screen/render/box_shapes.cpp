#include "terminal/screen/render/box_shapes.h"

#include <algorithm>

#include "platform/codepage.h"

namespace terminal::screen {
namespace {

// Arms of a line character: weight 0 none, 1 single, 2 double, for up,
// right, down and left.
struct Arms {
  char32_t glyph;
  const char* urdl;
};

constexpr Arms kLineChars[] = {
    {U'─', "0101"}, {U'│', "1010"}, {U'┌', "0110"}, {U'┐', "0011"}, {U'└', "1100"}, {U'┘', "1001"},
    {U'├', "1110"}, {U'┤', "1011"}, {U'┬', "0111"}, {U'┴', "1101"}, {U'┼', "1111"}, {U'═', "0202"},
    {U'║', "2020"}, {U'╒', "0210"}, {U'╓', "0120"}, {U'╔', "0220"}, {U'╕', "0012"}, {U'╖', "0021"},
    {U'╗', "0022"}, {U'╘', "1200"}, {U'╙', "2100"}, {U'╚', "2200"}, {U'╛', "1002"}, {U'╜', "2001"},
    {U'╝', "2002"}, {U'╞', "1210"}, {U'╟', "2120"}, {U'╠', "2220"}, {U'╡', "1012"}, {U'╢', "2021"},
    {U'╣', "2022"}, {U'╤', "0212"}, {U'╥', "0121"}, {U'╦', "0222"}, {U'╧', "1202"}, {U'╨', "2101"},
    {U'╩', "2202"}, {U'╪', "1212"}, {U'╫', "2121"}, {U'╬', "2222"},
};

const Arms* find_arms(char32_t glyph) {
  for (const Arms& a : kLineChars)
    if (a.glyph == glyph) return &a;
  return nullptr;
}

bool is_shade_or_block(char32_t g) {
  return (g >= U'░' && g <= U'▓') || g == U'█' || g == U'▄' || g == U'▌' || g == U'▐' || g == U'▀';
}

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(std::size_t(w) * h, 0) {}
  // Fills [x0, x1) x [y0, y1), clipped to the cell.
  void fill(int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, w_), y1 = std::min(y1, h_);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) px_[std::size_t(y) * w_ + x] = 255;
  }
  void set(int x, int y) { px_[std::size_t(y) * w_ + x] = 255; }
  std::vector<std::uint8_t> take() { return std::move(px_); }

 private:
  int w_, h_;
  std::vector<std::uint8_t> px_;
};

void draw_shade_or_block(Canvas& c, char32_t g, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool light = (y % 2 == 0) ? x % 4 == 0 : x % 4 == 2;  // a quarter
      bool on = false;
      switch (g) {
        case U'░': on = light; break;
        case U'▒': on = (x + y) % 2 == 0; break;
        case U'▓': on = !light; break;
        case U'█': on = true; break;
        case U'▄': on = y >= h / 2; break;
        case U'▀': on = y < h / 2; break;
        case U'▌': on = x < w / 2; break;
        case U'▐': on = x >= w / 2; break;
        default: break;
      }
      if (on) c.set(x, y);
    }
}

// Lines: a single line lt pixels thick starting at cx (vertical) / cy
// (horizontal); a double line as two such strokes at cx - d and cx + d.
void draw_lines(Canvas& c, const char* urdl, int w, int h, int line) {
  const int u = urdl[0] - '0', r = urdl[1] - '0', dn = urdl[2] - '0', l = urdl[3] - '0';
  const int lt = box_line_width(w, h, line);
  const int cx = (w - lt) / 2, cy = (h - lt) / 2;
  // In a cell too small for two strokes they fall together.
  const int d = std::max(0, std::min({lt + std::max(1, lt), cx, cy}));

  auto vline = [&](int x, int y0, int y1) { c.fill(x, y0, x + lt, y1); };
  auto hline = [&](int y, int x0, int x1) { c.fill(x0, y, x1, y + lt); };

  // Single vertical arms.
  if (u == 1 && dn == 1) {
    vline(cx, 0, h);
  } else {
    const bool both = l == 2 && r == 2, one = l == 2 || r == 2;
    if (u == 1) vline(cx, 0, both ? cy - d + lt : one ? cy + d + lt : cy + lt);
    if (dn == 1) vline(cx, both ? cy + d : one ? cy - d : cy, h);
  }
  // Single horizontal arms.
  if (l == 1 && r == 1) {
    hline(cy, 0, w);
  } else {
    const bool both = u == 2 && dn == 2, one = u == 2 || dn == 2;
    if (l == 1) hline(cy, 0, both ? cx - d + lt : one ? cx + d + lt : cx + lt);
    if (r == 1) hline(cy, both ? cx + d : one ? cx - d : cx, w);
  }
  // Double vertical arms: the stroke on the side of a double horizontal arm
  // turns into it (inner corner); the other one runs on to the far
  // horizontal stroke (outer corner).
  const int xs[2] = {cx - d, cx + d};
  const bool side_v[2] = {l == 2, r == 2};
  for (int i = 0; i < 2; ++i) {
    const bool own = side_v[i], other = side_v[1 - i];
    if (u == 2 && dn == 2) {
      if (own) {
        vline(xs[i], 0, cy - d + lt);
        vline(xs[i], cy + d, h);
      } else {
        vline(xs[i], 0, h);
      }
    } else {
      if (u == 2) vline(xs[i], 0, own ? cy - d + lt : other ? cy + d + lt : cy + lt);
      if (dn == 2) vline(xs[i], own ? cy + d : other ? cy - d : cy, h);
    }
  }
  // Double horizontal arms, likewise with the upper and lower strokes.
  const int ys[2] = {cy - d, cy + d};
  const bool side_h[2] = {u == 2, dn == 2};
  for (int i = 0; i < 2; ++i) {
    const bool own = side_h[i], other = side_h[1 - i];
    if (l == 2 && r == 2) {
      if (own) {
        hline(ys[i], 0, cx - d + lt);
        hline(ys[i], cx + d, w);
      } else {
        hline(ys[i], 0, w);
      }
    } else {
      if (l == 2) hline(ys[i], 0, own ? cx - d + lt : other ? cx + d + lt : cx + lt);
      if (r == 2) hline(ys[i], own ? cx + d : other ? cx - d : cx, w);
    }
  }
}

}  // namespace

char32_t box_glyph(bool is_unicode, std::uint16_t ch) {
  char32_t g = ch;
  if (!is_unicode) {
    if (ch < 176 || ch > 223) return 0;
    g = platform::ToUnicode(platform::CodePage::Cp866, static_cast<unsigned char>(ch));
  }
  return find_arms(g) || is_shade_or_block(g) ? g : 0;
}

int box_line_width(int width, int height, int line) {
  return std::max(std::max(line, 1), std::min(width, height / 2) / 10);
}

std::vector<std::uint8_t> box_mask(char32_t glyph, int width, int height, int line) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  Canvas c(width, height);
  if (const Arms* arms = find_arms(glyph))
    draw_lines(c, arms->urdl, width, height, line);
  else
    draw_shade_or_block(c, glyph, width, height);
  return c.take();
}

}  // namespace terminal::screen
