/*
 * Turns registry export text into a list of store operations, and writes such text line by line.
 * Parsing converts the raw bytes to UTF-8, splits them into lines, checks the header and walks the
 * lines once: a bracketed line sets the current key, and a value line adds an operation for that
 * key. A hex value can span several lines, so it advances the walk's line index itself. Operations
 * keep the order of the file, and the first malformed line throws, so the caller gets the whole
 * list or nothing. The writing functions keep no state between calls.
 */
#include "platform/regedit_text.h"

#include <cstdint>
#include <optional>

#include "platform/codepage.h"
#include "platform/settings_store.h"

namespace platform::regedit {
namespace {

constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHive = "HKEY_CURRENT_USER";

// How the file's text was encoded; hex(1) string data follows the same rule.
enum class Encoding { Utf8, Utf16, Cp1251 };

// An odd last byte is ignored, since each step needs two bytes. Broken surrogates become U+FFFD
// instead of stopping the conversion.
std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](std::size_t i) -> char32_t {
    auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    // A high surrogate needs a whole second unit after it. With D83D DE00 the sum is 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, and the extra i += 2 skips the low half.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        // Only the high half is replaced. i stays put, so the unit after it is decoded on its own
        // in the next round.
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      // Reached by a low surrogate with no high one before it, and by a high surrogate that is the
      // last unit.
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string DecodeFile(std::string_view bytes, Encoding& enc) {
  auto starts = [&](std::string_view p) { return bytes.substr(0, p.size()) == p; };
  // Without a byte-order mark, little-endian UTF-16 is recognised by the first two letters of
  // either header. The explicit length 4 is needed because the literals contain NULs, at which a
  // plain conversion to string_view would stop.
  if (starts("\xFF\xFE") || starts(std::string_view("R\0E\0", 4)) ||
      starts(std::string_view("W\0i\0", 4))) {
    enc = Encoding::Utf16;
    return DecodeUtf16(bytes.substr(starts("\xFF\xFE") ? 2 : 0), false);
  }
  if (starts("\xFE\xFF")) {
    enc = Encoding::Utf16;
    return DecodeUtf16(bytes.substr(2), true);
  }
  if (starts("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // The order matters: code page 1251 gives no sign of its own, so it is what remains when the
  // UTF-8 check fails. The 1251 bytes CF F0 fail it, for example, because F0 cannot continue the
  // sequence that CF starts.
  if (IsValidUtf8(bytes)) {
    enc = Encoding::Utf8;
    return std::string(bytes);
  }
  enc = Encoding::Cp1251;
  return ToUtf8(CodePage::Cp1251, bytes);
}

// Text held in the bytes of 8-bit string data: UTF-8 when it is valid UTF-8
// and the file was not in 1251, else code page 1251.
std::string DecodeByteText(std::string_view bytes, Encoding enc) {
  // In a 1251 file even bytes that happen to form valid UTF-8 are read as 1251, so hex data and
  // quoted text in one file agree.
  if (enc != Encoding::Cp1251 && IsValidUtf8(bytes)) return std::string(bytes);
  return ToUtf8(CodePage::Cp1251, bytes);
}

// Callers rely on this not returning: they dereference an optional right after the check that
// calls it.
[[noreturn]] void Fail(int line, const std::string& what) {
  throw SettingsStoreError("строка " + std::to_string(line) + ": " + what);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Folds ASCII letters only, which is enough for the hive names and the data prefixes it is used
// on.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i], b = prefix[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Refuses an empty string and more than maxDigits digits, so the callers' limits of 2 and 8 keep
// the result within a byte or 32 bits. "1f" gives 1 << 4 | 15 = 31.
std::optional<std::uint64_t> ParseHexNumber(std::string_view s, std::size_t maxDigits) {
  if (s.empty() || s.size() > maxDigits) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<unsigned>(d);
  }
  return v;
}

class Parser {
 public:
  // DecodeFile writes enc_ while text_ is being initialised, so enc_ must be declared before
  // text_; otherwise its default initialiser would run later and overwrite the detected encoding.
  explicit Parser(std::string_view bytes) : text_(DecodeFile(bytes, enc_)) {
    std::size_t pos = 0;
    // The <= makes text after the last line break a line too, even if it is empty: "a\n" gives "a"
    // and "", and an empty file gives one empty line. A '\r' stays in the line until Trim drops
    // it.
    while (pos <= text_.size()) {
      std::size_t end = text_.find('\n', pos);
      if (end == std::string::npos) end = text_.size();
      lines_.push_back(std::string_view(text_).substr(pos, end - pos));
      pos = end + 1;
    }
  }

  std::vector<Operation> Run() {
    // Blank lines before the header are allowed, but comments are not. If there is nothing but
    // blank lines, the empty header fails the check below.
    std::size_t i = 0;
    while (i < lines_.size() && Trim(lines_[i]).empty()) ++i;
    std::string_view header = i < lines_.size() ? Trim(lines_[i]) : std::string_view();
    // Both headers lead to the same parsing. How string bytes in hex data are read depends on the
    // detected encoding, not on the header.
    if (header != kHeader4 && header != kHeader5)
      Fail(static_cast<int>(i + 1),
           "нет заголовка \"REGEDIT4\" или \"Windows Registry Editor Version 5.00\"");
    utf16_ = enc_ == Encoding::Utf16;
    // Value gets i by reference and may move it past continuation lines, so the loop resumes after
    // the last line consumed.
    for (++i; i < lines_.size(); ++i) {
      std::string_view line = Trim(lines_[i]);
      int number = static_cast<int>(i + 1);
      if (line.empty() || line.front() == ';') continue;
      if (line.front() == '[') {
        Section(line, number);
      } else {
        Value(line, number, i);
      }
    }
    // Empties the parser's list, so Run is meant for one call per Parser.
    return std::move(ops_);
  }

 private:
  void Section(std::string_view line, int number) {
    // This also stops a lone "[", whose length minus 2 would wrap around in the next line.
    if (line.back() != ']') Fail(number, "строка раздела не кончается \"]\"");
    std::string_view inner = line.substr(1, line.size() - 2);
    // "[-HKEY_CURRENT_USER\Software\X]" gives remove = true and the path "Software\X".
    bool remove = !inner.empty() && inner.front() == '-';
    if (remove) inner.remove_prefix(1);
    std::size_t slash = inner.find('\\');
    std::string_view hive = inner.substr(0, slash);
    std::string_view path =
        slash == std::string_view::npos ? std::string_view() : inner.substr(slash + 1);
    // The prefix test ignores case and the size test makes it a full match, so a longer name that
    // merely begins with the hive's is refused.
    if (!StartsWithNoCase(hive, kHive) || hive.size() != kHive.size()) {
      if (!StartsWithNoCase(hive, "HKCU") || hive.size() != 4)
        Fail(number,
             "принимаются только разделы HKEY_CURRENT_USER, а не \"" + std::string(hive) + "\"");
    }
    std::string key(path);
    NoNul(key, number);
    // A path of nothing but backslashes counts as the root too, because the store drops empty path
    // parts.
    bool root = key.find_first_not_of('\\') == std::string::npos;
    if (remove) {
      if (root) Fail(number, "раздел HKEY_CURRENT_USER нельзя удалить целиком");
      ops_.push_back({Operation::Kind::DeleteKey, key, {}, {}});
      // A deleted key takes no values: a value line is an error until the next section that
      // creates a key.
      inKey_ = false;
    } else {
      ops_.push_back({Operation::Kind::CreateKey, key, {}, {}});
      key_ = key;
      inKey_ = true;
    }
  }

  // Registry texts end at their first NUL, and an export could not carry
  // one back, so a NUL inside a key path, a value name or a text is refused
  // as the hex forms refuse it.
  static void NoNul(std::string_view text, int number) {
    if (text.find('\0') != std::string_view::npos) Fail(number, "строка содержит нулевой знак");
  }

  // A double-quoted text starting at s[pos]; pos ends after the closing quote.
  static std::optional<std::string> Quoted(std::string_view s, std::size_t& pos) {
    std::string out;
    // pos enters on the opening quote, hence the ++pos before the first character.
    for (++pos; pos < s.size(); ++pos) {
      char c = s[pos];
      if (c == '"') {
        ++pos;
        return out;
      }
      if (c == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"'))
        c = s[++pos];
      out += c;
    }
    return std::nullopt;
  }

  void Value(std::string_view line, int number, std::size_t& index) {
    if (!inKey_) Fail(number, "значение вне раздела");
    std::string name;
    std::size_t pos = 0;
    // For '@' the name stays empty, which stands for the key's default value.
    if (line.front() == '@') {
      pos = 1;
    } else if (line.front() == '"') {
      auto q = Quoted(line, pos);
      if (!q) Fail(number, "не закрыта кавычка в имени значения");
      name = std::move(*q);
      NoNul(name, number);
    } else {
      Fail(number, "ожидается \"имя\"=данные или @=данные");
    }
    // Blanks are accepted on both sides of the "=".
    std::string_view rest = Trim(line.substr(pos));
    if (rest.empty() || rest.front() != '=') Fail(number, "после имени значения нет \"=\"");
    rest = Trim(rest.substr(1));
    if (rest == "-") {
      ops_.push_back({Operation::Kind::DeleteValue, key_, name, {}});
      return;
    }
    std::string data;
    if (!rest.empty() && rest.front() == '"') {
      std::size_t p = 0;
      auto q = Quoted(rest, p);
      if (!q) Fail(number, "не закрыта кавычка в данных");
      if (!Trim(rest.substr(p)).empty()) Fail(number, "лишние знаки после закрывающей кавычки");
      data = std::move(*q);
      NoNul(data, number);
    } else if (StartsWithNoCase(rest, "dword:")) {
      // The 32 bits are stored as signed decimal text: dword:0000001f becomes "31" and
      // dword:ffffffff becomes "-1".
      auto v = ParseHexNumber(Trim(rest.substr(6)), 8);
      if (!v) Fail(number, "dword: ждёт до восьми шестнадцатеричных цифр");
      data = std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(*v)));
    } else if (StartsWithNoCase(rest, "hex")) {
      data = HexValue(rest.substr(3), number, index);
    } else {
      Fail(number, "непонятные данные значения");
    }
    ops_.push_back({Operation::Kind::SetValue, key_, std::move(name), std::move(data)});
  }

  // "hex:..." or "hex(T):..." after "hex"; joins continuation lines.
  std::string HexValue(std::string_view s, int number, std::size_t& index) {
    // Plain "hex:" means binary data, the same as hex(3).
    unsigned type = 3;
    if (!s.empty() && s.front() == '(') {
      std::size_t close = s.find(')');
      auto t = close == std::string_view::npos ? std::nullopt
                                               : ParseHexNumber(s.substr(1, close - 1), 8);
      if (!t) Fail(number, "неверный тип в hex(...)");
      type = static_cast<unsigned>(*t);
      s.remove_prefix(close + 1);
    }
    if (s.empty() || s.front() != ':') Fail(number, "после hex нет \":\"");
    std::string list(Trim(s.substr(1)));
    // Each line is trimmed before it is joined, so the indent vanishes and a '\r' cannot hide the
    // final backslash: "61,\" and "  62" become "61,62". Errors still name the line the value
    // began on.
    while (!list.empty() && list.back() == '\\') {
      list.pop_back();
      if (++index >= lines_.size()) Fail(number, "файл кончился посреди продолжения строки");
      list += Trim(lines_[index]);
    }
    std::string bytes;
    std::string_view rest(list);
    // An empty list is allowed and gives no bytes. After a comma another byte must follow, so
    // "61," fails.
    while (!Trim(rest).empty()) {
      std::size_t comma = rest.find(',');
      auto b = ParseHexNumber(Trim(rest.substr(0, comma)), 2);
      if (!b) Fail(number, "неверный байт в шестнадцатеричных данных");
      bytes += static_cast<char>(*b);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
      if (Trim(rest).empty()) Fail(number, "после запятой нет байта");
    }
    return HexData(type, bytes, number);
  }

  std::string HexData(unsigned type, std::string bytes, int number) const {
    auto little = [&](std::size_t n) {
      std::uint64_t v = 0;
      // Runs from the last byte to the first, so 01,00,00,00 gives 1. The callers check the size
      // before calling, since bytes[i] is not checked here.
      for (std::size_t i = n; i-- > 0;) v = v << 8 | static_cast<unsigned char>(bytes[i]);
      return v;
    };
    switch (type) {
      case 4:  // REG_DWORD
        if (bytes.size() != 4) Fail(number, "hex(4): ждёт четыре байта");
        return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(little(4))));
      case 0xb:  // REG_QWORD
        if (bytes.size() != 8) Fail(number, "hex(b): ждёт восемь байт");
        return std::to_string(static_cast<std::int64_t>(little(8)));
      case 1:  // REG_SZ
      case 2:  // REG_EXPAND_SZ
        // In a UTF-16 file the bytes 61,00,00,00 are the letter "a" and its terminator. Trailing
        // NULs go after decoding, because removing them byte by byte would cut the high half of
        // the "a".
        if (utf16_) {
          std::string text = DecodeUtf16(bytes, false);
          while (!text.empty() && text.back() == '\0') text.pop_back();
          if (text.find('\0') != std::string::npos) Fail(number, "строка содержит нулевой знак");
          return text;
        }
        // In an 8-bit file, string types are handled like binary data: 61,00 loses its terminator
        // and becomes "a", while a NUL left inside is refused.
        [[fallthrough]];
      case 0:  // REG_NONE
      case 3:  // REG_BINARY
        while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
        if (bytes.find('\0') != std::string::npos)
          Fail(number, "двоичные данные не переводятся в строку (хранилище держит только строки)");
        return DecodeByteText(bytes, enc_);
      case 7: Fail(number, "тип REG_MULTI_SZ (hex(7)) не поддерживается");
      default: Fail(number, "тип данных hex(" + std::to_string(type) + ") не поддерживается");
    }
  }

  Encoding enc_ = Encoding::Utf8;
  std::string text_;
  // Views into text_, so text_ must not change or move once the constructor has filled this.
  std::vector<std::string_view> lines_;
  bool utf16_ = false;
  std::vector<Operation> ops_;
  std::string key_;
  bool inKey_ = false;
};

// Escapes just the two characters that Quoted unescapes, so a quoted text reads back unchanged.
std::string Escape(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

// Such text cannot be written in quotes: the parser splits the file at '\n' before it looks at
// quotes, so a line break would cut the value in two.
bool HasControl(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

std::vector<Operation> Parse(std::string_view fileBytes) { return Parser(fileBytes).Run(); }

std::string Header() { return std::string(kHeader4) + "\n\n"; }

std::string SectionLine(std::string_view path) {
  std::string line = "[" + std::string(kHive);
  // The root has an empty path and is written without a trailing backslash.
  if (!path.empty()) line += "\\" + std::string(path);
  return line + "]\n";
}

std::string ValueLine(std::string_view name, std::string_view data) {
  std::string line = name.empty() ? "@=" : Escape(name) + "=";
  if (!HasControl(data)) return line + Escape(data) + "\n";
  // hex(1): with the UTF-8 bytes and the terminating NUL, wrapped like the
  // registry editor wraps it: lines under 80 columns, continued with "\".
  line += "hex(1):";
  static const char kDigits[] = "0123456789abcdef";
  std::string bytes(data);
  bytes += '\0';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    // Counts from the last line break inside the value, since line holds the wrapped lines as
    // well.
    std::size_t column =
        line.size() - (line.rfind('\n') == std::string::npos ? 0 : line.rfind('\n') + 1);
    // A byte with its comma takes three columns. At column 74 it still fits and ends at 77; the
    // next one would start at 77, so a backslash goes there and the line ends at 78. The first
    // byte stays beside the name.
    if (i > 0 && column + 3 >= 78) line += "\\\n  ";
    line += kDigits[b >> 4];
    line += kDigits[b & 15];
    if (i + 1 < bytes.size()) line += ',';
  }
  return line + "\n";
}

}  // namespace platform::regedit
