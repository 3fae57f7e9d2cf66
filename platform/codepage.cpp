/*
 * Translates single-byte text between code pages and to and from UTF-8. Two independent mechanisms
 * live here: the terminal's byte-for-byte translations, which work by table or by fixed offsets,
 * and the Unicode conversions, which look bytes up in the 256-entry tables of codepage_tables.h.
 * UTF-8 input is taken apart by DecodeOne, and AppendUtf8 builds the UTF-8 output, so malformed
 * input and invalid code points end up as U+FFFD. Case mapping decodes, maps each code point and
 * encodes again. The one object built at run time is the DosToWin table, made on first use.
 */
#include "codepage.h"

#include <algorithm>
#include <array>

#include "codepage_tables.h"

namespace platform {
namespace {

// DosToWin as a 256-entry table, built once from the rules of the terminal.
std::array<unsigned char, 256> MakeDosToWin() {
  std::array<unsigned char, 256> t{};
  // Starts as the identity, so bytes that no later rule names, such as 0x41 or 0xF8, pass through
  // unchanged.
  for (int b = 0; b < 256; ++b) t[b] = static_cast<unsigned char>(b);
  // The Cyrillic letters keep their order in both pages and differ by an offset: 0x80 becomes 0xC0
  // here, and 0xE0 becomes 0xF0 in the next loop.
  for (int b = 0x80; b <= 0xAF; ++b) t[b] = static_cast<unsigned char>(b + 0x40);
  for (int b = 0xE0; b <= 0xEF; ++b) t[b] = static_cast<unsigned char>(b + 0x10);
  for (int b : {0xB3, 0xB4, 0xB5, 0xB6, 0xB9, 0xBA, 0xC3, 0xC6, 0xC7, 0xCC, 0xD7}) t[b] = 0x7C;
  for (int b : {0xB7, 0xBD, 0xBF, 0xC0, 0xC1, 0xC2, 0xC4, 0xC5, 0xD0, 0xD2, 0xD3, 0xD6, 0xD9, 0xDA})
    t[b] = 0x2D;
  for (int b :
       {0xB8, 0xBB, 0xBC, 0xBE, 0xC8, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF, 0xD1, 0xD4, 0xD5, 0xD8})
    t[b] = 0x3D;
  for (int b : {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF}) t[b] = 0x20;
  // Single characters outside the two shifted ranges, for instance Ё from 0xF0 to 0xA8. WinToDos
  // has no counterpart for these, so they do not survive a round trip.
  const std::pair<int, int> letters[] = {{0xF0, 0xA8}, {0xF1, 0xB8}, {0xF2, 0xAA}, {0xF3, 0xBA},
                                         {0xF4, 0xAF}, {0xF5, 0xBF}, {0xF6, 0xA1}, {0xF7, 0xA2},
                                         {0xFC, 0xB9}, {0xFD, 0xA4}};
  for (auto [from, to] : letters) t[from] = static_cast<unsigned char>(to);
  return t;
}

const std::array<unsigned char, 256>& DosToWinTable() {
  // A function-local static is initialised once, on the first call, even when several threads
  // arrive together.
  static const std::array<unsigned char, 256> table = MakeDosToWin();
  return table;
}

const char32_t* TableOf(CodePage cp) {
  switch (cp) {
    case CodePage::Cp866: return tables::kCp866;
    case CodePage::Cp1251: return tables::kCp1251;
    case CodePage::Cp1252: return tables::kCp1252;
  }
  // Reached only by a value that is none of the enumerators; callers index the result without a
  // check, so a table has to come back.
  return tables::kCp1252;
}

// Binary search for the first pair whose `from` is not below ch, so the pairs must be sorted by
// `from`. A code point without an exact match is returned as it is.
char32_t Lookup(const tables::CasePair* pairs, std::size_t size, char32_t ch) {
  const tables::CasePair* end = pairs + size;
  const tables::CasePair* it = std::lower_bound(
      pairs, end, ch, [](const tables::CasePair& p, char32_t c) { return p.from < c; });
  return (it != end && it->from == ch) ? it->to : ch;
}

template <typename Map>
std::string MapUtf8(std::string_view utf8, Map map) {
  std::string out;
  out.reserve(utf8.size());
  for (char32_t c : DecodeUtf8(utf8)) AppendUtf8(out, map(c));
  return out;
}

}  // namespace

void DosToWin(unsigned char* buf, std::size_t len) {
  const auto& t = DosToWinTable();
  for (std::size_t i = 0; i < len; ++i) buf[i] = t[buf[i]];
}

// Must run once per buffer: 0xF0 becomes 0xE0, and a second pass would turn that into 0xA0.
void WinToDos(unsigned char* buf, std::size_t len) {
  for (std::size_t i = 0; i < len; ++i) {
    unsigned char b = buf[i];
    if (b >= 0xC0 && b <= 0xEF)
      buf[i] = static_cast<unsigned char>(b - 0x40);
    else if (b >= 0xF0)
      buf[i] = static_cast<unsigned char>(b - 0x10);
  }
}

std::string DosToWin(std::string_view bytes) {
  std::string s(bytes);
  DosToWin(reinterpret_cast<unsigned char*>(s.data()), s.size());
  return s;
}

std::string WinToDos(std::string_view bytes) {
  std::string s(bytes);
  WinToDos(reinterpret_cast<unsigned char*>(s.data()), s.size());
  return s;
}

// Same two letter ranges as WinToDos, but Ё, ё and № are translated too: 168 gives 240 here, while
// WinToDos keeps it.
unsigned char char_to_dos(unsigned char c) {
  if (c >= 192 && c <= 239) return static_cast<unsigned char>(c - 64);
  if (c >= 240) return static_cast<unsigned char>(c - 16);
  switch (c) {
    case 168: return 240;  // Ё
    case 184: return 241;  // ё
    case 185: return 252;  // №
    default: return c;
  }
}

char32_t ToUnicode(CodePage cp, unsigned char byte) { return TableOf(cp)[byte]; }

// ASCII is answered without the table; the upper half is searched from 0x80 up, so the lowest
// matching byte wins. The result is an int to keep -1 apart from byte 0xFF.
int FromUnicode(CodePage cp, char32_t ch) {
  if (ch < 0x80) return static_cast<int>(ch);
  const char32_t* t = TableOf(cp);
  for (int b = 0x80; b < 256; ++b)
    if (t[b] == ch) return b;
  return -1;
}

std::string ToUtf8(CodePage cp, std::string_view bytes) {
  const char32_t* t = TableOf(cp);
  std::string out;
  // Only a first guess at the size: Cyrillic letters take two bytes, box lines three, and the
  // string grows when needed.
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) AppendUtf8(out, t[b]);
  return out;
}

std::string FromUtf8(CodePage cp, std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  // One output byte for each decoded code point: "Меню €" is 12 bytes of UTF-8 and becomes 6
  // bytes, the last one `replacement` in 866.
  for (char32_t c : DecodeUtf8(utf8)) {
    int b = FromUnicode(cp, c);
    out.push_back(b >= 0 ? static_cast<char>(b) : replacement);
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  // Surrogates and values above the Unicode range have no UTF-8 form; replacing them first keeps
  // the output valid.
  if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // Ж, U+0416: 0x416 >> 6 is 0x10, giving 0xD0, and the low six bits 0x16 give 0x96.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

namespace {
// Decodes one sequence at s[i]; returns its length (>= 1) and the code point
// (U+FFFD for a malformed sequence, which then counts one byte).
std::size_t DecodeOne(std::string_view s, std::size_t i, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t len;
  char32_t c;
  char32_t min;
  // The lead byte fixes the length, the first payload bits and `min`, the smallest code point that
  // needs this length.
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    // A continuation byte (0x80 to 0xBF) or one from 0xF8 up cannot begin a sequence.
    out = 0xFFFD;
    return 1;
  }
  // Checked before the loop reads s[i + k]. Counting one byte lets decoding resume at the very
  // next one.
  if (i + len > s.size()) {
    out = 0xFFFD;
    return 1;
  }
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      out = 0xFFFD;
      return 1;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // Refuses overlong forms, values beyond Unicode and surrogates: 0xC0 0xAF would decode to 0x2F,
  // which is below the two-byte minimum 0x80.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
    out = 0xFFFD;
    return 1;
  }
  out = c;
  return len;
}
}  // namespace

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t c;
    // DecodeOne sets c on every path and returns at least 1, so the loop ends and yields no more
    // code points than there are bytes.
    i += DecodeOne(s, i, c);
    out.push_back(c);
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t c;
    std::size_t n = DecodeOne(s, i, c);
    // U+FFFD may be an error mark or a character really present in the text. Errors consume one
    // byte, the genuine character three, and this tells them apart.
    if (c == 0xFFFD && !(n == 3 && s.substr(i, 3) == "\xEF\xBF\xBD")) return false;
    i += n;
  }
  return true;
}

char32_t FoldCase(char32_t ch) {
  if (ch < 0x80) return (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch;
  return Lookup(tables::kFold, tables::kFoldSize, ch);
}

std::string FoldCaseUtf8(std::string_view utf8) { return MapUtf8(utf8, FoldCase); }

std::string UpperUtf8(std::string_view utf8) {
  // The return type has to be spelled out: arithmetic makes the ASCII branch an unsigned int while
  // Lookup returns char32_t, and deduction would fail on the mismatch.
  return MapUtf8(utf8, [](char32_t c) -> char32_t {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    return Lookup(tables::kUpper, tables::kUpperSize, c);
  });
}

}  // namespace platform
