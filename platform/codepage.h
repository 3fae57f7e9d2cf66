// Code pages of the host protocol and the Windows side: 866 for host text,
// 1251 for Windows texts, 1252 for western printer fonts. The byte-for-byte
// translations DosToWin/WinToDos are the terminal's own (box lines become
// ASCII), not the Unicode mappings; those are below for drawing, clipboard,
// keys and file contents.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// In-place translation, 866 -> 1251 with box lines as '|', '-', '=' and
// shades as blanks.
void DosToWin(unsigned char* buf, std::size_t len);
// In-place translation, 1251 -> 866, letters only (Ё/ё stay as they are).
void WinToDos(unsigned char* buf, std::size_t len);
// Copying forms of the two translations.
std::string DosToWin(std::string_view bytes);
std::string WinToDos(std::string_view bytes);

// Windows-1251 character code -> 866 byte, as the keyboard sends it.
unsigned char char_to_dos(unsigned char c);

enum class CodePage { Cp866, Cp1251, Cp1252 };

// Single byte -> Unicode code point. Every byte maps (no holes: the few
// undefined 1251/1252 positions map to the C1 control of the same value).
char32_t ToUnicode(CodePage cp, unsigned char byte);
// Unicode -> byte; returns -1 when the code page has no such character.
int FromUnicode(CodePage cp, char32_t ch);

// Whole strings. Unmappable characters become `replacement`.
std::string ToUtf8(CodePage cp, std::string_view bytes);
std::string FromUtf8(CodePage cp, std::string_view utf8, char replacement = '?');

// UTF-8. Decoding replaces malformed sequences with U+FFFD.
void AppendUtf8(std::string& out, char32_t ch);
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);
bool IsValidUtf8(std::string_view bytes);

// Full Unicode simple case folding of one code point / a UTF-8 string (used
// for case-insensitive names, Cyrillic included).
char32_t FoldCase(char32_t ch);
std::string FoldCaseUtf8(std::string_view utf8);
// Upper-casing (Cyrillic included) of a UTF-8 string.
std::string UpperUtf8(std::string_view utf8);

}  // namespace platform
