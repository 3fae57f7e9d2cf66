/*
 * Precomputes the output bytes of all 256 cell characters for one encoding, so that drawing a cell
 * is only a table lookup. The encoding is chosen first from the configured code page number, and
 * the constructor then fills the table for it.
 */
#include "terminal/console/tty_cell_text.h"

#include "platform/codepage.h"

namespace terminal::console {
namespace {

// The pictures of the control positions 0..31 on a PC screen (0 is blank).
constexpr char32_t kControlPictures[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
constexpr char32_t kDeletePicture = U'\u2302';

}  // namespace

TtyEncoding encoding_for_out_code_page(int out_code_page) {
  return out_code_page == 866 ? TtyEncoding::Cp866 : TtyEncoding::Utf8;
}

TtyCellText::TtyCellText(TtyEncoding encoding) {
  for (int b = 0; b < 256; ++b) {
    const bool control = b < 32 || b == 127;
    if (encoding == TtyEncoding::Cp866) {
      bytes_[b] = control ? std::string(1, ' ') : std::string(1, static_cast<char>(b));
      continue;
    }
    // Control positions take their picture from the tables above, and other bytes are converted
    // from code page 866. Byte 1 becomes U+263A, stored as the three bytes E2 98 BA.
    const char32_t ch =
        b < 32     ? kControlPictures[b]
        : b == 127 ? kDeletePicture
                   : platform::ToUnicode(platform::CodePage::Cp866, static_cast<unsigned char>(b));
    platform::AppendUtf8(bytes_[b], ch);
  }
}

}  // namespace terminal::console
