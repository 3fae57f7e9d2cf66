#include "print/charset_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include "platform/codepage.h"

namespace print {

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

namespace {

// The code page of a Windows charset as one of the suite's own tables, or
// none for the others (which go through iconv).
std::optional<platform::CodePage> OwnTable(const char* page) {
  if (std::strcmp(page, "CP1251") == 0) return platform::CodePage::Cp1251;
  if (std::strcmp(page, "CP1252") == 0) return platform::CodePage::Cp1252;
  if (std::strcmp(page, "CP866") == 0) return platform::CodePage::Cp866;
  return std::nullopt;
}

// Converts `text` with iconv from `from` to `to`; at a byte that cannot be
// converted (undefined, or a sequence cut short), `skip` appends what stands
// for it and steps past it. False when iconv knows no such conversion.
bool Iconv(const char* to, const char* from, std::string_view text, std::string& out,
           const std::function<void(char*&, std::size_t&, std::string&)>& skip) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.reserve(text.size() * 2);
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char buf[256];
  while (inLeft > 0) {
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    const std::size_t r = ::iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf, static_cast<std::size_t>(o - buf));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      skip(in, inLeft, out);
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  ::iconv_close(cd);
  return true;
}

}  // namespace

std::string CharsetBytesToUtf8(int charset, std::string_view bytes) {
  const char* page = CharsetCodePage(charset);
  // The three code pages of the suite come from its own tables.
  if (const auto own = OwnTable(page)) return platform::ToUtf8(*own, bytes);
  std::string out;
  // An undefined byte, or a sequence cut short at the end: one U+FFFD, then
  // go on after the byte.
  if (!Iconv("UTF-8", page, bytes, out, [](char*& in, std::size_t& left, std::string& o) {
        o += "\xEF\xBF\xBD";
        ++in;
        --left;
      }))
    return platform::ToUtf8(platform::CodePage::Cp1252, bytes);
  return out;
}

std::string Utf8ToCharsetBytes(int charset, std::string_view utf8) {
  const char* page = CharsetCodePage(charset);
  if (const auto own = OwnTable(page)) return platform::FromUtf8(*own, utf8);
  std::string out;
  // A character the code page lacks (or a broken sequence): '?', then the
  // next character.
  if (!Iconv(page, "UTF-8", utf8, out, [](char*& in, std::size_t& left, std::string& o) {
        o += '?';
        do {
          ++in;
          --left;
        } while (left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
      }))
    return platform::FromUtf8(platform::CodePage::Cp1252, utf8);
  return out;
}

}  // namespace print
