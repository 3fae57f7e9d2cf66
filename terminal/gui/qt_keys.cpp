/*
 * Builds a KeyInput from a Qt key event in steps that depend on their order. The modifier flags
 * come first, then the virtual key from the Qt key, which the X11 key code may replace, then the
 * character, and last the character event made from all of these. With Ф the Qt key leads to 'A'
 * through the Cyrillic table, and on X11 key code 38 leads to the same 'A', so both ways agree.
 */
#include "terminal/gui/qt_keys.h"

#include <QKeyEvent>

#include "terminal/screen/input/key_table.h"

namespace terminal::screen {

int vk_from_x11_key_code(std::uint32_t code) {
  // Rows of the letter keys: Q..P at 24..33, A..L at 38..46, Z..M at 52..58.
  static const char kRow1[] = "QWERTYUIOP", kRow2[] = "ASDFGHJKL", kRow3[] = "ZXCVBNM";
  // Each range is as long as its row's string, which keeps the index inside it: 33 gives kRow1[9],
  // 'P', and 58 gives kRow3[6], 'M'.
  if (code >= 24 && code <= 33) return kRow1[code - 24];
  if (code >= 38 && code <= 46) return kRow2[code - 38];
  if (code >= 52 && code <= 58) return kRow3[code - 52];
  if (code == 49) return vk::kOem3;
  return 0;
}

int vk_from_cyrillic_key(int qt_key) {
  // ЙЦУКЕНГШЩЗХЪ / ФЫВАПРОЛДЖЭ / ЯЧСМИТЬБЮ on the keys of
  // QWERTYUIOP[] / ASDFGHJKL;' / ZXCVBNM,.
  struct Pair {
    char16_t letter;
    char key;
  };
  // Х, Ъ, Ж, Э, Б and Ю lie on punctuation keys and have no entry, so they give 0.
  static constexpr Pair kKeys[] = {
      {u'Й', 'Q'}, {u'Ц', 'W'}, {u'У', 'E'}, {u'К', 'R'}, {u'Е', 'T'}, {u'Н', 'Y'}, {u'Г', 'U'},
      {u'Ш', 'I'}, {u'Щ', 'O'}, {u'З', 'P'}, {u'Ф', 'A'}, {u'Ы', 'S'}, {u'В', 'D'}, {u'А', 'F'},
      {u'П', 'G'}, {u'Р', 'H'}, {u'О', 'J'}, {u'Л', 'K'}, {u'Д', 'L'}, {u'Я', 'Z'}, {u'Ч', 'X'},
      {u'С', 'C'}, {u'М', 'V'}, {u'И', 'B'}, {u'Т', 'N'}, {u'Ь', 'M'},
  };
  if (qt_key == 0x0401) return vk::kOem3;  // Ё, the key left of 1
  for (const Pair& p : kKeys)
    if (qt_key == p.letter) return p.key;
  return 0;
}

namespace {

int vk_from_qt_key(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  // Both sets of codes run without gaps, so F5 is kF1 + 4; F13 and above fall through to 0.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return vk::kF1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return vk::kBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::kTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::kReturn;
    case Qt::Key_Escape: return vk::kEscape;
    case Qt::Key_PageUp: return vk::kPrior;
    case Qt::Key_PageDown: return vk::kNext;
    case Qt::Key_End: return vk::kEnd;
    case Qt::Key_Home: return vk::kHome;
    case Qt::Key_Left: return vk::kLeft;
    case Qt::Key_Up: return vk::kUp;
    case Qt::Key_Right: return vk::kRight;
    case Qt::Key_Down: return vk::kDown;
    case Qt::Key_Insert: return vk::kInsert;
    case Qt::Key_Delete: return vk::kDelete;
    case Qt::Key_Space: return vk::kSpace;
    case Qt::Key_Shift: return vk::kShift;
    case Qt::Key_Control: return vk::kControl;
    case Qt::Key_Alt: return vk::kMenu;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return vk::kOem3;
    default: return vk_from_cyrillic_key(key);
  }
}

}  // namespace

KeyInput translate_key(const QKeyEvent& e, bool x11_key_codes) {
  KeyInput in;
  const Qt::KeyboardModifiers mods = e.modifiers();
  if (mods & Qt::AltModifier) in.flags |= kKeyAlt;
  if (mods & Qt::ControlModifier) in.flags |= kKeyCtrl;
  if (mods & Qt::ShiftModifier) in.flags |= kKeyShift;
  const int key = e.key();
  // A modifier's own key-down may come without its modifier set.
  if (key == Qt::Key_Shift) in.flags |= kKeyShift;
  if (key == Qt::Key_Control) in.flags |= kKeyCtrl;
  if (key == Qt::Key_Alt) in.flags |= kKeyAlt;
  // Shift+Tab arrives as Backtab and gets the same virtual key as Tab, so this flag is what keeps
  // the two apart.
  if (key == Qt::Key_Backtab) in.flags |= kKeyShift;

  // This value stays when the key code is not a letter's or the key left of 1. On a French layout
  // the key at code 24 gives 'A' here and then becomes 'Q'.
  in.vk = vk_from_qt_key(key);
  // Qt names the numeric keypad's keys like the main ones; the physical
  // letter keys come from the X11 key code, whatever the layout says.
  if (x11_key_codes && !(mods & Qt::KeypadModifier))
    if (const int physical = vk_from_x11_key_code(e.nativeScanCode())) in.vk = physical;

  const QVector<uint> text = e.text().toUcs4();
  // Counted in UCS-4, a character that takes two UTF-16 units still counts as one; empty or longer
  // text leaves ch at its default.
  if (text.size() == 1) in.ch = text[0];

  const BracketKey bracket = key == Qt::Key_BracketLeft    ? BracketKey::Left
                             : key == Qt::Key_Backslash    ? BracketKey::Backslash
                             : key == Qt::Key_BracketRight ? BracketKey::Right
                                                           : BracketKey::None;
  // Needs the flags, vk and ch already filled in, as it gets the whole of in.
  set_character_event(in, bracket, key == Qt::Key_Backtab);
  return in;
}

}  // namespace terminal::screen
