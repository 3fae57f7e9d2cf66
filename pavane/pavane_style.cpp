/*
 * Moves the dialog's settings between a PavaneStyle and the settings store. Loading gives every
 * field a value, taking a default where the store has none, and saving writes the same fields back
 * under the same names, so a changed name or encoding must change on both sides. Names passed
 * through Style belong to the default document; the others stand outside it. Saving does not touch
 * the OK/Cancel result, which the caller sets or deletes separately.
 */
#include "pavane/pavane_style.h"

#include "print/style/style_layout.h"

namespace pavane {
namespace {

namespace st = print::style;
constexpr const st::StyleDefaults& kDefaults = st::kSelectDefaults;

std::string Style(const char* value) { return st::StyleSection(st::kDefaultDocument, value); }

}  // namespace

PavaneStyle LoadPavaneStyle(const platform::RegIni& ini, long currentFontSize) {
  PavaneStyle s;
  auto num = [&](const char* value, long def) { return ini.ReadInteger(Style(value), "", def); };
  s.printer = ini.ReadString(Style(st::kSelectPrinter), "", "");
  s.fontName = ini.ReadString(Style(st::kFontName), "", "");
  s.fontSize = num(st::kFontSize, currentFontSize);
  s.translate = num(st::kTranslatePrinting, kDefaults.translatePrinting) != 0;
  s.fontColor = num(st::kFontColor, kDefaults.fontColor);
  s.fontCharset = num(st::kFontCharset, kDefaults.fontCharset);
  s.fontPrinting = num(st::kPrintTtFont, kDefaults.printTtFont) != 0;
  // The four font flags are true only for exactly 1, while translate and fontPrinting take any
  // nonzero number: a stored 2 gives bold = false but translate = true.
  s.bold = num(st::kBold, kDefaults.styleFlag) == 1;
  s.italic = num(st::kItalic, kDefaults.styleFlag) == 1;
  s.underline = num(st::kUnderline, kDefaults.styleFlag) == 1;
  s.strikeOut = num(st::kStrikeOut, kDefaults.styleFlag) == 1;
  s.copies = num(st::kCopies, kDefaults.copies);
  s.upBound = num(st::kUpBound, kDefaults.upBound);
  s.leftBound = num(st::kLeftBound, kDefaults.leftBound);
  s.downBound = num(st::kDownBound, kDefaults.downBound);
  s.orientation = num(st::kOrientation, kDefaults.orientation);
  // Only negative numbers are corrected: -1 becomes 0, while 2 passes through unchanged.
  if (s.orientation < 0) s.orientation = 0;
  s.alwaysShowMenu = ini.ReadInteger(st::kAlwaysShowMenu, "", st::kAlwaysShowMenuDefault) != 0;
  s.outputDev = ini.ReadInteger(st::kOutputDev, "", st::kOutputDevDefault);
  s.fileName = ini.ReadString(st::kFileName, "", "");
  return s;
}

void SavePavaneStyle(platform::RegIni& ini, const PavaneStyle& s) {
  auto num = [&](const char* value, long v) { ini.WriteInteger(Style(value), "", v); };
  ini.WriteString(st::kDocuments, st::kDefaultDocument, "");
  ini.WriteString(st::kCurrDoc, "", st::kDefaultDocument);
  ini.WriteString(Style(st::kFontName), "", s.fontName);
  ini.WriteString(Style(st::kSelectPrinter), "", s.printer);
  num(st::kFontSize, s.fontSize);
  num(st::kTranslatePrinting, s.translate ? 1 : 0);
  num(st::kFontCharset, s.fontCharset);
  num(st::kFontColor, s.fontColor);
  num(st::kCopies, s.copies);
  num(st::kUpBound, s.upBound);
  num(st::kLeftBound, s.leftBound);
  num(st::kDownBound, s.downBound);
  num(st::kOrientation, s.orientation);
  // Must be written as 1, not just any nonzero number, or loading would read the flag back as
  // false.
  num(st::kBold, s.bold ? 1 : 0);
  num(st::kItalic, s.italic ? 1 : 0);
  num(st::kUnderline, s.underline ? 1 : 0);
  num(st::kStrikeOut, s.strikeOut ? 1 : 0);
  ini.WriteInteger(st::kAlwaysShowMenu, "", s.alwaysShowMenu ? 1 : 0);
  ini.WriteInteger(st::kOutputDev, "", s.outputDev);
  ini.WriteString(st::kFileName, "", s.fileName);
  num(st::kPrintTtFont, s.fontPrinting ? 1 : 0);
}

void SetPavaneResultOk(platform::RegIni& ini) { ini.WriteInteger(st::kPavaneResult, "", 1); }

// Erases the section instead of writing 0, so a 1 left by an earlier OK does not outlive a Cancel.
void DeletePavaneResult(platform::RegIni& ini) { ini.EraseSection(st::kPavaneResult); }

}  // namespace pavane
