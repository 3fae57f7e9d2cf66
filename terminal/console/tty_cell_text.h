// The bytes that show one code page 866 cell character on the terminal.
#pragma once

#include <cstdint>
#include <string>

namespace terminal::console {

// How the terminal reads the bytes it is sent.
enum class TtyEncoding {
  Utf8,   // code page 866 translated to UTF-8 (the default)
  Cp866,  // the terminal itself reads code page 866: bytes go unchanged
};

// OUT_CODE_PAGE 866 means a terminal that reads code page 866; every other
// value keeps UTF-8.
TtyEncoding encoding_for_out_code_page(int out_code_page);

class TtyCellText {
 public:
  explicit TtyCellText(TtyEncoding encoding);

  // The character of a cell: 0 shows a blank; the control bytes 1..31 and
  // 127 show the pictures that a PC screen has at those places (in UTF-8)
  // or a blank (code page 866), so that no cell can send the terminal a
  // control; values above 255 show '?'.
  const std::string& text(std::uint16_t ch) const { return ch < 256 ? bytes_[ch] : question_; }

 private:
  std::string bytes_[256];
  std::string question_ = "?";
};

}  // namespace terminal::console
