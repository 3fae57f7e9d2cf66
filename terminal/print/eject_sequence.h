// The bytes a raw print job gets for a page eject, from the configuration's
// END_PAGE_ESC ("12", "27,69", ...).
#pragma once

#include <cstddef>
#include <string_view>

namespace terminal::print {

struct EjectSequence {
  static constexpr std::size_t kMaxBytes = 20;
  unsigned char bytes[kMaxBytes] = {12};
  std::size_t count = 1;
};

// Decimal numbers separated by commas, one byte each (the low eight bits);
// blanks around an item are allowed; an empty text is a form feed. A text
// with an item that is not a decimal number (an empty item included) or with
// more than 20 items gives the form feed too and returns false, so start-up
// can say that the setting was not taken.
bool ParseEjectSequence(std::string_view text, EjectSequence& out);

}  // namespace terminal::print
