// What the tests of the whole terminal send as the host to put pictures on
// the screen, how they compare the colours drawn, and how they wait for the
// window meanwhile.
#pragma once

#include <QColor>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "terminal/screen/pictures/picture_samples.h"

namespace morvex::testing {

// Waits on the window thread (its events keep running) until `done`.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QTest::qWait(5);
  }
  return true;
}

// The two bytes that start a host command.
inline std::string Code(int code) { return std::string(1, '\0') + char(code); }

// A picture file of one colour, as Qt writes it.
inline std::string PictureFile(QRgb colour, int w, int h, const char* format) {
  const auto bytes =
      terminal::screen::samples::file_of(terminal::screen::samples::solid(w, h, colour), format);
  return std::string(bytes.begin(), bytes.end());
}

// Command 100 over cols x rows cells from column `x`, row `y` (1-based)
// showing the large picture `name` of store 0 across them; `stretch`
// stretches it over the whole block.
inline std::string LargePictureCells(const std::string& name, int x, int y, int cols, int rows,
                                     bool stretch) {
  std::string s = Code(100) + std::to_string(x) + "#" + std::to_string(y) + "#" +
                  std::to_string(x + cols - 1) + "#" + std::to_string(y + rows - 1) + "#";
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c) {
      s += std::string("\x01\x01\x01", 3) + std::to_string(cols) + "#" + std::to_string(rows) +
           "\x02" + std::to_string(c) + "#" + std::to_string(r) + "\x02" + "0\x02" + name;
      if (stretch) s += std::string("\x02") + "1\x02" + "0#0#0#0";
      s += std::string(1, '\0');
    }
  return s;
}

// Command 100 for one cell showing the background picture `name` (place 2,
// attribute 16, opaque).
inline std::string BackPictureCell(const std::string& name, int x, int y) {
  const std::string at = std::to_string(x) + "#" + std::to_string(y) + "#";
  return Code(100) + at + at + "\x01" + name + "\x02" + "2\x02" + "16\x02" + "0" +
         std::string(1, '\0');
}

// Colours as drawn, give or take what JPEG and smooth scaling change.
inline bool NearColour(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
             std::abs(qBlue(a) - qBlue(b)) <
         30;
}

}  // namespace morvex::testing
