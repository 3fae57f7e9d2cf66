#include "pavane/pavane_style.h"

namespace pavane {
namespace {

// Key names of the style layout, relative to the settings key.
constexpr const char* kStyleName = "Default_Document";
constexpr const char* kStyleRoot = "DocData\\Default_Document\\";
constexpr const char* kCurrDoc = "CurrDoc";
constexpr const char* kDocuments = "Documents";
constexpr const char* kAlwaysShowMenu = "Always_Show_menu";
constexpr const char* kOutputDev = "Output_Dev";
constexpr const char* kFileName = "File_Name";
constexpr const char* kPavaneResult = "Pavane Result";
constexpr const char* kSelectPrinter = "Select_Printer";
constexpr const char* kFontName = "Printer_Font\\Font_Name";
constexpr const char* kFontSize = "Printer_Font\\Font_Size";
constexpr const char* kFontColor = "Printer_Font\\Font_Color";
constexpr const char* kFontCharset = "Printer_Font\\Font_Charset";
constexpr const char* kBold = "Printer_Font\\Font_Style\\Bold";
constexpr const char* kItalic = "Printer_Font\\Font_Style\\Italic";
constexpr const char* kUnderline = "Printer_Font\\Font_Style\\Underline";
constexpr const char* kStrikeOut = "Printer_Font\\Font_Style\\StrikeOut";
constexpr const char* kUpBound = "Printer_Page\\Up_Bound";
constexpr const char* kDownBound = "Printer_Page\\Down_Bound";
constexpr const char* kLeftBound = "Printer_Page\\Left_Bound";
constexpr const char* kOrientation = "Printer_Page\\Orientation";
constexpr const char* kCopies = "Printer_Settings\\Copies";
constexpr const char* kTranslate = "TRANSLATE_PRINTING";
constexpr const char* kPrintTtFont = "PRINT_TT_FONT";

std::string Style(const char* value) { return std::string(kStyleRoot) + value; }

}  // namespace

PavaneStyle LoadPavaneStyle(const platform::RegIni& ini, long currentFontSize) {
  PavaneStyle s;
  auto num = [&](const char* value, long def) { return ini.ReadInteger(Style(value), "", def); };
  s.printer = ini.ReadString(Style(kSelectPrinter), "", "");
  s.fontName = ini.ReadString(Style(kFontName), "", "");
  s.fontSize = num(kFontSize, currentFontSize);
  s.translate = num(kTranslate, 1) != 0;
  s.fontColor = num(kFontColor, 0);
  s.fontCharset = num(kFontCharset, 0);
  s.fontPrinting = num(kPrintTtFont, 1) != 0;
  s.bold = num(kBold, 0) == 1;
  s.italic = num(kItalic, 0) == 1;
  s.underline = num(kUnderline, 0) == 1;
  s.strikeOut = num(kStrikeOut, 0) == 1;
  s.copies = num(kCopies, 1);
  s.upBound = num(kUpBound, 10);
  s.leftBound = num(kLeftBound, 10);
  s.downBound = num(kDownBound, 10);
  s.orientation = num(kOrientation, 0);
  if (s.orientation < 0) s.orientation = 0;
  s.alwaysShowMenu = ini.ReadInteger(kAlwaysShowMenu, "", 1) != 0;
  s.outputDev = ini.ReadInteger(kOutputDev, "", 0);
  s.fileName = ini.ReadString(kFileName, "", "");
  return s;
}

void SavePavaneStyle(platform::RegIni& ini, const PavaneStyle& s) {
  auto num = [&](const char* value, long v) { ini.WriteInteger(Style(value), "", v); };
  ini.WriteString(kDocuments, kStyleName, "");
  ini.WriteString(kCurrDoc, "", kStyleName);
  ini.WriteString(Style(kFontName), "", s.fontName);
  ini.WriteString(Style(kSelectPrinter), "", s.printer);
  num(kFontSize, s.fontSize);
  num(kTranslate, s.translate ? 1 : 0);
  num(kFontCharset, s.fontCharset);
  num(kFontColor, s.fontColor);
  num(kCopies, s.copies);
  num(kUpBound, s.upBound);
  num(kLeftBound, s.leftBound);
  num(kDownBound, s.downBound);
  num(kOrientation, s.orientation);
  num(kBold, s.bold ? 1 : 0);
  num(kItalic, s.italic ? 1 : 0);
  num(kUnderline, s.underline ? 1 : 0);
  num(kStrikeOut, s.strikeOut ? 1 : 0);
  ini.WriteInteger(kAlwaysShowMenu, "", s.alwaysShowMenu ? 1 : 0);
  ini.WriteInteger(kOutputDev, "", s.outputDev);
  ini.WriteString(kFileName, "", s.fileName);
  num(kPrintTtFont, s.fontPrinting ? 1 : 0);
}

void SetPavaneResultOk(platform::RegIni& ini) { ini.WriteInteger(kPavaneResult, "", 1); }

void DeletePavaneResult(platform::RegIni& ini) { ini.EraseSection(kPavaneResult); }

}  // namespace pavane
