#include "terminal/console/tty_key_map.h"

#include "terminal/screen/input/key_table.h"

namespace terminal::console {
namespace {

namespace vk = screen::vk;

// The Latin key under each Russian letter а..я (U+0430..U+044F); 0 for the
// letters on punctuation keys (х ъ ж э б ю).
constexpr char kRussianKeys[32] = {'F', ',', 'D', 'U', 'L', 'T', ';', 'P',  'B', 'Q', 'R',
                                   'K', 'V', 'Y', 'J', 'G', 'H', 'C', 'N',  'E', 'A', '[',
                                   'W', 'X', 'I', 'O', ']', 'S', 'M', '\'', '.', 'Z'};

char32_t lower_letter(char32_t ch) {
  if (ch >= U'A' && ch <= U'Z') return ch + 32;
  if (ch >= U'\u0410' && ch <= U'\u042F') return ch + 32;
  if (ch == U'\u0401') return U'\u0451';  // Ё
  return ch;
}

// The Latin key of a letter, lower case ('a'..'z'), or the character itself.
char32_t latin_key(char32_t ch) {
  ch = lower_letter(ch);
  if (ch >= U'\u0430' && ch <= U'\u044F') {
    const char key = kRussianKeys[ch - U'\u0430'];
    return key >= 'A' && key <= 'Z' ? char32_t(key + 32) : char32_t(key);
  }
  return ch;
}

}  // namespace

int key_of_char(char32_t ch) {
  if (ch == U'\u0451' || ch == U'\u0401' || ch == U'`' || ch == U'~') return vk::kOem3;
  const char32_t key = latin_key(ch);
  if (key >= U'a' && key <= U'z') return vk::kA + int(key - U'a');
  if (key >= U'0' && key <= U'9') return int(key);
  if (key == U' ') return vk::kSpace;
  return 0;
}

bool is_upper_letter(char32_t ch) {
  return (ch >= U'A' && ch <= U'Z') || (ch >= U'\u0410' && ch <= U'\u042F') || ch == U'\u0401';
}

char32_t upper_letter(char32_t ch) {
  if (ch >= U'a' && ch <= U'z') return ch - 32;
  if (ch >= U'\u0430' && ch <= U'\u044F') return ch - 32;
  if (ch == U'\u0451') return U'\u0401';
  return ch;
}

char32_t ctrl_char(char32_t ch) {
  const char32_t key = latin_key(ch);
  if (key >= U'a' && key <= U'z') return key - U'a' + 1;
  switch (key) {
    case U'[': return 27;
    case U'\\': return 28;
    case U']': return 29;
    case U'^': return 30;
    case U'_': return 31;
    default: return 0;
  }
}

}  // namespace terminal::console
