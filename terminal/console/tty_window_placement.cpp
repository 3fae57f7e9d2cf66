/*
 * Builds and reads the escape sequences that query, move, size and show a terminal's window. Order
 * writes each sequence for the order functions, and FindReport picks one answer out of the raw
 * reply for parse_placement_reply. Nothing here touches a descriptor or keeps state: text comes in
 * and text goes out.
 */
#include "terminal/console/tty_window_placement.h"

#include <vector>

namespace terminal::console {

namespace {

std::string Order(std::initializer_list<long> numbers) {
  std::string out = "\x1b[";
  bool first = true;
  for (long n : numbers) {
    if (!first) out += ';';
    out += std::to_string(n);
    first = false;
  }
  return out + "t";
}

// The numbers of every "CSI n ; ... t" in the text whose first number is
// `kind`.
bool FindReport(std::string_view text, long kind, long& a, long& b) {
  for (std::size_t at = text.find("\x1b["); at != std::string_view::npos;
       at = text.find("\x1b[", at + 1)) {
    std::vector<long> numbers;
    long value = 0;
    bool digits = false;
    std::size_t i = at + 2;
    for (; i < text.size() && i < at + 40; ++i) {
      const char c = text[i];
      if (c >= '0' && c <= '9') {
        // Digits no longer count once the value has reached 1000000, so it cannot overflow:
        // 12345678 is read as 1234567.
        if (value < 1000000) value = value * 10 + (c - '0');
        digits = true;
      } else if (c == ';') {
        numbers.push_back(digits ? value : 0);
        value = 0;
        digits = false;
      } else {
        break;
      }
    }
    if (i >= text.size() || text[i] != 't') continue;
    numbers.push_back(digits ? value : 0);
    if (numbers.size() == 3 && numbers[0] == kind) {
      a = numbers[1];
      b = numbers[2];
      return true;
    }
  }
  return false;
}

}  // namespace

std::string placement_query() { return "\x1b[13t\x1b[14t"; }

bool parse_placement_reply(std::string_view reply, WindowPlacement& placement) {
  long x = 0, y = 0, height = 0, width = 0;
  // The placement is written only after both reports were found, so a partial reply leaves it as
  // it was.
  if (!FindReport(reply, 3, x, y) || !FindReport(reply, 4, height, width)) return false;
  placement.left = int(x);
  placement.top = int(y);
  placement.right = int(x + width);
  placement.bottom = int(y + height);
  placement.showCmd = ::print::style::kShowNormal;
  return true;
}

std::string placement_orders(const WindowPlacement& p) {
  std::string out;
  const long width = long(p.right) - p.left, height = long(p.bottom) - p.top;
  out += Order({3, p.left, p.top});
  if (width > 0 && height > 0) out += Order({4, height, width});
  if (p.showCmd == ::print::style::kShowMaximized) out += Order({9, 1});
  if (p.showCmd == ::print::style::kShowMinimized) out += Order({2});
  return out;
}

std::string window_stay_order(long startWindowStay) {
  switch (startWindowStay) {
    // The window may be maximised or minimised beforehand, so normal takes two orders, one to undo
    // each.
    case 1: return Order({9, 0}) + Order({1});
    case 2: return Order({9, 1});
    case 3: return Order({2});
    default: return "";
  }
}

// Rows come before columns in the sequence: 80 columns by 24 rows gives 8;24;80.
std::string size_order(int cols, int rows) { return Order({8, rows, cols}); }

std::string raise_order() { return Order({5}); }

}  // namespace terminal::console
