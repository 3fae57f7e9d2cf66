#include "tools/demo-host/demo_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/codepage.h"

namespace demohost {
namespace {

std::string Cmd(int code) { return std::string(1, '\0') + char(code); }

// Separators of the cell transfer.
const std::string kGroup(1, '\x01');
const std::string kPart(1, '\x02');
const std::string kEnd(1, '\0');

void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = char(v >> (8 * i) & 0xFF);
}

// Wallpaper tile: soft blue diagonal waves with magenta holes (magenta is
// its bottom-left pixel: the transparent colour of corner 1).
std::uint32_t WallPixel(int x, int y) {
  if ((x + y) % 8 == 0 || (x == 0 && y == 31)) return 0xFF00FF;
  const int wave = int(40 * std::sin((x + 2 * y) / 5.0));
  return std::uint32_t(90 + wave / 2) << 16 | std::uint32_t(130 + wave) << 8 | 200;
}

// Badge: a rounded gold frame on dark green, 96 x 96, meant to be cut into
// nine cell-sized parts (corners, edges, centre).
std::uint32_t BadgePixel(int x, int y) {
  const int d = std::min(std::min(x, 95 - x), std::min(y, 95 - y));
  if (d < 3) return 0x5A3A00;
  if (d < 7) return 0xE8B830;
  return 0x1E5A32;
}

// Logo: a navy ring with a gold bar across on white (the white corners
// are left out with transparency 2), 240 x 120.
std::uint32_t LogoPixel(int x, int y) {
  const double dx = (x - 120) / 1.0, dy = (y - 60) / 1.0;
  const double r = std::sqrt(dx * dx + dy * dy);
  if (r > 38 && r < 54) return 0x1A2A80;
  if (std::abs(dy) < 8 && std::abs(dx) < 110) return 0xE0A020;
  if (r <= 38) return 0xF0F0FF;
  return 0xFFFFFF;
}

std::string Number(int v) { return std::to_string(v); }

// Cell records: group 1 (character, attribute, pointer), then optional
// groups 2 (background picture), 3 (frame lines) and 4 (large picture).
struct Record {
  std::string character;  // empty: no character group
  int attr = 0;
  char pointer = 0;
  std::string back;   // group 2, without its terminator
  std::string lines;  // group 3
  std::string large;  // group 4
  std::string bytes() const {
    std::string groups[3] = {back, lines, large};
    int last = -1;
    for (int i = 0; i < 3; ++i)
      if (!groups[i].empty()) last = i;
    std::string r;
    if (!character.empty()) {
      r = character + char(attr);
      if (pointer) r += pointer;
    }
    for (int i = 0; i <= last; ++i) r += kGroup + groups[i];
    return r + kEnd;
  }
};

std::string BackGroup(const std::string& name, int place, int attr, int transparency) {
  return name + kPart + Number(place) + kPart + Number(attr) + kPart + Number(transparency);
}

// Frame lines: styles left, top, right, bottom; colour index.
std::string LinesGroup(const std::string& styles, int colour) {
  return styles + "-" + Number(colour);
}

std::string LargeGroup(int w, int h, int col, int row, const std::string& name,
                       const std::string& options) {
  return Number(w) + "#" + Number(h) + kPart + Number(col) + "#" + Number(row) + kPart + "0" +
         kPart + name + kPart + options + kGroup + "0#0#0#0";
}

std::string Transfer(int x1, int y1, int x2, int y2, const std::string& records) {
  return Cmd(100) + Number(x1 + 1) + "#" + Number(y1 + 1) + "#" + Number(x2 + 1) + "#" +
         Number(y2 + 1) + "#" + records;
}

std::string Cp866(const std::string& utf8) {
  return platform::FromUtf8(platform::CodePage::Cp866, utf8);
}

// Text in cells through the cell transfer: one record per character, over
// a background picture when `back` names one.
std::string TextRow(int x, int y, int attr, const std::string& utf8, const std::string& back = "") {
  const std::string text = Cp866(utf8);
  std::string records;
  for (char c : text) records += Record{std::string(1, c), attr, 0, back, "", ""}.bytes();
  return Transfer(x, y, x + int(text.size()) - 1, y, records);
}

// A 24-bit BMP file of w x h pixels; `pixel` gives each pixel's colour as
// red << 16 | green << 8 | blue, (0, 0) at the top left.
template <typename Pixel>
std::string Bmp24(int w, int h, Pixel pixel) {
  const int stride = (w * 3 + 3) / 4 * 4;
  std::string b(54 + std::size_t(stride) * h, '\0');
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, std::uint32_t(b.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, std::uint32_t(w));
  Put32(b, 22, std::uint32_t(h));
  b[26] = 1;
  b[28] = 24;
  Put32(b, 34, std::uint32_t(stride * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = pixel(x, y);
      const std::size_t at = 54 + std::size_t(h - 1 - y) * stride + std::size_t(x) * 3;
      b[at] = char(c & 0xFF);
      b[at + 1] = char(c >> 8 & 0xFF);
      b[at + 2] = char(c >> 16 & 0xFF);
    }
  return b;
}

}  // namespace

std::string PictureScreen(int cols, int rows) {
  const std::string wall = Bmp24(32, 32, WallPixel);
  const std::string badge = Bmp24(96, 96, BadgePixel);
  const std::string logo = Bmp24(240, 120, LogoPixel);
  // Store limits and a fresh start; the pictures.
  std::string out = Cmd(99) + "5#7" + kEnd;
  out += Cmd(102) + kWallpaper + kGroup + Number(int(wall.size())) + "#BMP#" + wall;
  out += Cmd(102) + kBadge + kGroup + Number(int(badge.size())) + "#BMP#" + badge;
  out += Cmd(101) + Number(int(logo.size())) + "#BMP#" + kLogo + "#0#" + logo;

  // The wallpaper behind the desk, rows 1 .. rows - 2: each cell shows the
  // tile's centre, magenta left out over the desk's blue (attribute 0x1F).
  const int top = 1, bottom = std::max(top, rows - 2);
  Record paper;
  paper.attr = 0x1F;
  paper.back = BackGroup(kWallpaper, 0, 0x1F, 1);
  std::string records = paper.bytes();
  // The rest of the desk repeats the cell before; a repeat ends with its
  // row, where the next record begins.
  for (int y = top; y <= bottom; ++y)
    for (int x = y == top ? 1 : 0; x < cols; x += 255)
      records += std::string(1, '\x02') + char(std::min(255, cols - x)) + kEnd;
  out += Transfer(0, top, cols - 1, bottom, records);

  // The badge: a 3 x 3 block showing the picture's nine places.
  const int bx = 3, by = 3;
  const int places[3][3] = {{2, 3, 4}, {1, 0, 5}, {8, 7, 6}};
  std::string badge_cells;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      Record cell;
      cell.back = BackGroup(kBadge, places[r][c], 0x20, 0);
      badge_cells += cell.bytes();
    }
  out += Transfer(bx, by, bx + 2, by + 2, badge_cells);
  out += TextRow(bx + 4, by + 1, 0x1E, "Фон: части картинки по местам 0..8");

  // A menu over the wallpaper: its characters in their text boxes, the
  // picture in the cell margins around them.
  const std::string behind = BackGroup(kWallpaper, 0, 0x1F, 1);
  const char* const items[] = {" Меню на фоне картинки ", " 1. Клиенты            ",
                               " 2. Платежи            ", " 3. Отчёты             "};
  const int mx = std::max(0, cols - 28);
  for (int i = 0; i < 4; ++i) out += TextRow(mx, 3 + i, i == 0 ? 0x70 : 0x1E, items[i], behind);

  // The logo: a block of 24 x 8 cells, fitted and centred, white left out
  // (corner 2) over a light grey fill, with the hand pointer; a frame of
  // lines in the cells around it.
  const int lw = std::min(24, cols - 6), lh = std::min(8, rows - 10);
  const int lx = std::max(1, (cols - lw) / 2), ly = std::max(top + 1, rows - lh - 4);
  std::string logo_cells;
  for (int r = 1; r <= lh; ++r)
    for (int c = 1; c <= lw; ++c) {
      Record cell;
      cell.character = " ";
      cell.attr = 0x70;
      cell.pointer = 'E';
      // Options: no stretch, transparency 2, no flag, centred both ways, fit.
      cell.large = LargeGroup(lw, lh, c, r, kLogo, std::string("0") + "2" + "0" + "2" + "2" + "1");
      logo_cells += cell.bytes();
    }
  out += Transfer(lx, ly, lx + lw - 1, ly + lh - 1, logo_cells);
  // Frame lines: style 2 (at the cell edge) on the sides facing the logo,
  // in yellow (14).
  std::string ring;
  for (int c = 0; c < lw; ++c) ring += Record{" ", 0x1F, 0, "", LinesGroup("0002", 14), ""}.bytes();
  out += Transfer(lx, ly - 1, lx + lw - 1, ly - 1, ring);
  ring.clear();
  for (int c = 0; c < lw; ++c) ring += Record{" ", 0x1F, 0, "", LinesGroup("0200", 14), ""}.bytes();
  out += Transfer(lx, ly + lh, lx + lw - 1, ly + lh, ring);
  for (int side = 0; side < 2; ++side) {
    ring.clear();
    for (int r = 0; r < lh; ++r)
      ring += Record{" ", 0x1F, 0, "", LinesGroup(side == 0 ? "0020" : "2000", 14), ""}.bytes();
    const int x = side == 0 ? lx - 1 : lx + lw;
    out += Transfer(x, ly, x, ly + lh - 1, ring);
  }
  out += TextRow(lx, ly + lh + 1, 0x1E, "Логотип: вписан, по центру; указатель - рука");
  return out;
}

}  // namespace demohost
