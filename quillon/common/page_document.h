// The printed pages as exporters and the character printer see them: text
// boxes with their positions, in pixels at the document's resolution.
#pragma once

#include <string>
#include <vector>

namespace quillon {

enum class TextAlign { Left, Center, Right };

struct PageText {
  double x = 0, y = 0, width = 0, height = 0;
  std::string text;     // UTF-8; lines separated by '\n'
  bool number = false;  // a number column's value as it is
  TextAlign align = TextAlign::Left;
  double fontPoints = 10;
  bool bold = false;
};

struct Page {
  double width = 0, height = 0;
  std::vector<PageText> texts;
};

struct PageDocument {
  double dpi = 96;  // pixels per inch of every coordinate
  std::vector<Page> pages;

  double Points(double pixels) const { return pixels * 72.0 / dpi; }
};

// The text boxes of a page in reading order: by top, then by left.
std::vector<const PageText*> ReadingOrder(const Page& page);

// Text boxes whose tops lie within half a line of each other form one line.
std::vector<std::vector<const PageText*>> TextLines(const Page& page);

}  // namespace quillon
