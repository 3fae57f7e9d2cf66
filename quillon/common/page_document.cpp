/*
 * Sorts a page's non-empty boxes and groups them into lines; the results point into the page,
 * which must outlive them.
 */
#include "quillon/common/page_document.h"

#include <algorithm>
#include <cmath>

namespace quillon {

std::vector<const PageText*> ReadingOrder(const Page& page) {
  std::vector<const PageText*> order;
  for (const PageText& t : page.texts)
    if (!t.text.empty()) order.push_back(&t);
  std::stable_sort(order.begin(), order.end(), [](const PageText* a, const PageText* b) {
    return a->y != b->y ? a->y < b->y : a->x < b->x;
  });
  return order;
}

std::vector<std::vector<const PageText*>> TextLines(const Page& page) {
  std::vector<std::vector<const PageText*>> lines;
  double lineTop = 0, lineHeight = 0;
  for (const PageText* t : ReadingOrder(page)) {
    // Measured from the line's first box: with height 16, a top 8 pixels lower joins and 9 starts
    // a line.
    if (lines.empty() || t->y - lineTop > std::max(1.0, lineHeight / 2)) {
      lines.emplace_back();
      lineTop = t->y;
      lineHeight = t->height;
    }
    lines.back().push_back(t);
  }
  // Tops within a line may differ slightly, so reading order alone doesn't give left to right.
  for (auto& line : lines)
    std::stable_sort(line.begin(), line.end(),
                     [](const PageText* a, const PageText* b) { return a->x < b->x; });
  return lines;
}

}  // namespace quillon
