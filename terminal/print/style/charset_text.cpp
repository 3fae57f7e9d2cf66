/*
 * Converts text between UTF-8 and the code page that belongs to a font charset number. Both
 * directions look the page up with CharsetCodePage, use the platform tables for CP1251, CP1252 and
 * CP866, and go through iconv for the others. Input that can't be converted doesn't stop the work:
 * a substitute is written and conversion goes on behind it.
 */
#include "terminal/print/style/charset_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "platform/codepage.h"

namespace terminal {

// Numbers not listed get CP1252, so callers always have a page name; 1 and 204 share CP1251.
const char* CharsetCodePage(int charset) {
  switch (charset) {
    case 1: return "CP1251";
    case 77: return "MACINTOSH";
    case 128: return "CP932";
    case 129: return "CP949";
    case 130: return "JOHAB";
    case 134: return "CP936";
    case 136: return "CP950";
    case 161: return "CP1253";
    case 162: return "CP1254";
    case 163: return "CP1258";
    case 177: return "CP1255";
    case 178: return "CP1256";
    case 186: return "CP1257";
    case 204: return "CP1251";
    case 222: return "CP874";
    case 238: return "CP1250";
    case 255: return "CP866";
    default: return "CP1252";
  }
}

std::string CharsetBytesToUtf8(int charset, std::string_view bytes) {
  const char* page = CharsetCodePage(charset);
  // The three code pages of the suite come from its own tables.
  if (std::strcmp(page, "CP1251") == 0) return platform::ToUtf8(platform::CodePage::Cp1251, bytes);
  if (std::strcmp(page, "CP1252") == 0) return platform::ToUtf8(platform::CodePage::Cp1252, bytes);
  if (std::strcmp(page, "CP866") == 0) return platform::ToUtf8(platform::CodePage::Cp866, bytes);

  iconv_t cd = ::iconv_open("UTF-8", page);
  // An iconv without this page makes the text fall back to CP1252 instead of being lost.
  if (cd == reinterpret_cast<iconv_t>(-1))
    return platform::ToUtf8(platform::CodePage::Cp1252, bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buf[256];
  while (inLeft > 0) {
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    const std::size_t r = ::iconv(cd, &in, &inLeft, &o, &oLeft);
    // Appended before the error check, because iconv may have converted good bytes ahead of the
    // one it stopped at.
    out.append(buf, static_cast<std::size_t>(o - buf));
    // E2BIG only means that `buf` is full; the next round goes on with an empty one.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // An undefined byte, or a sequence cut short at the end: one U+FFFD,
      // then go on after the byte.
      out += "\xEF\xBF\xBD";
      ++in;
      --inLeft;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  ::iconv_close(cd);
  return out;
}

std::string Utf8ToCharsetBytes(int charset, std::string_view utf8) {
  const char* page = CharsetCodePage(charset);
  if (std::strcmp(page, "CP1251") == 0) return platform::FromUtf8(platform::CodePage::Cp1251, utf8);
  if (std::strcmp(page, "CP1252") == 0) return platform::FromUtf8(platform::CodePage::Cp1252, utf8);
  if (std::strcmp(page, "CP866") == 0) return platform::FromUtf8(platform::CodePage::Cp866, utf8);

  iconv_t cd = ::iconv_open(page, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1))
    return platform::FromUtf8(platform::CodePage::Cp1252, utf8);
  std::string out;
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char buf[256];
  while (inLeft > 0) {
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    const std::size_t r = ::iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf, static_cast<std::size_t>(o - buf));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A character the code page lacks (or a broken sequence): '?', then
      // the next character.
      out += '?';
      // Skips the lead byte and its continuation bytes (10xxxxxx), so one character gives one '?'.
      // For CP1250, "aЖb" stops at D0, skips D0 96 and yields "a?b"; stepping a single byte would
      // leave 96 to fail again as a second '?'.
      do {
        ++in;
        --inLeft;
      } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  ::iconv_close(cd);
  return out;
}

}  // namespace terminal
