// Printer-font text: the bytes the host prints become characters through the
// code page of the style font's Windows charset, as they did on Windows.
#pragma once

#include <string>
#include <string_view>

namespace print {

// The iconv name of the code page of a Windows charset number: 0 ANSI ->
// CP1252, 1 DEFAULT -> CP1251 (the Russian system code page), 2 SYMBOL ->
// CP1252, 77 MAC -> MACINTOSH, 128 SHIFTJIS -> CP932, 129 HANGUL -> CP949,
// 130 JOHAB, 134 GB2312 -> CP936, 136 CHINESEBIG5 -> CP950, 161 GREEK ->
// CP1253, 162 TURKISH -> CP1254, 163 VIETNAMESE -> CP1258, 177 HEBREW ->
// CP1255, 178 ARABIC -> CP1256, 186 BALTIC -> CP1257, 204 RUSSIAN -> CP1251,
// 222 THAI -> CP874, 238 EASTEUROPE -> CP1250, 255 OEM -> CP866; any other
// number -> CP1252.
const char* CharsetCodePage(int charset);

// The text (UTF-8) that `bytes` show in a font of `charset`. Bytes the code
// page does not define become U+FFFD.
std::string CharsetBytesToUtf8(int charset, std::string_view bytes);

// The way back: the bytes of `utf8` in the code page of `charset`;
// characters the code page lacks become '?'.
std::string Utf8ToCharsetBytes(int charset, std::string_view utf8);

}  // namespace print
