// Where the print styles and the printer-selection result live in the
// settings store. The terminal, the printer-selection program and the text
// preview program read and write these same keys; this header is the one
// place that spells them.
//
// Access goes through platform::RegIni rooted at the settings key: a section
// is a subkey path relative to it, and nearly every setting is the unnamed
// default value (ident "") of its own subkey:
//
//   platform::RegIni ini(store, print::style::SettingsKey("5.4"));
//   std::string doc = ini.ReadString(print::style::kCurrDoc, "", "");
//   long size = ini.ReadInteger(
//       print::style::StyleSection(doc, print::style::kFontSize), "",
//       print::style::kStoredDefaults.fontSize);
//
// Names compare without regard to case in the store, so readers that spell
// a name differently ("UP_Bound", "UnderLine") meet the same keys; writers
// use the spellings below. Every value is a string; integers in decimal.
#pragma once

#include <string>
#include <string_view>

namespace print {
namespace style {

// ---- The settings key ---------------------------------------------------

// "Software\Vestrel\Morva\ver_" + version + "\", relative to the root of the
// store (HKEY_CURRENT_USER).
inline constexpr std::string_view kSettingsKeyPrefix = "Software\\Vestrel\\Morva\\ver_";
inline constexpr std::string_view kGuiVersion = "5.4";       // the GUI terminal
inline constexpr std::string_view kConsoleVersion = "3.14";  // the console terminal

inline std::string SettingsKey(std::string_view version) {
  std::string key(kSettingsKeyPrefix);
  key += version;
  key += '\\';
  return key;
}

// Command-line arguments that carry a settings key or a caption have '~' in
// place of each blank.
inline std::string BlanksToTildes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == ' ') c = '~';
  return out;
}
inline std::string TildesToBlanks(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '~') c = ' ';
  return out;
}
// A settings-key argument back to the key: blanks for '~', and a trailing
// backslash when missing.
inline std::string SettingsKeyFromArgument(std::string_view arg) {
  std::string key = TildesToBlanks(arg);
  if (key.empty() || key.back() != '\\') key += '\\';
  return key;
}

// ---- Keys directly under the settings key (default values) --------------

inline constexpr const char* kCurrDoc = "CurrDoc";      // name of the current style
inline constexpr const char* kDocuments = "Documents";  // one empty value per style name
inline constexpr const char* kDocData = "DocData";      // one subkey per style
inline constexpr const char* kAlwaysShowMenu = "Always_Show_menu";  // 0/1, default 1
inline constexpr const char* kShowPreview = "Show_Preview";         // 0/1, default 0; only copied
inline constexpr const char* kOutputDev = "Output_Dev";             // 0..4, default 0
inline constexpr const char* kFileName = "File_Name";               // text, default empty
inline constexpr const char* kPavaneResult = "Pavane Result";       // 1 after OK; deleted otherwise

inline constexpr long kAlwaysShowMenuDefault = 1;
inline constexpr long kShowPreviewDefault = 0;
inline constexpr long kOutputDevDefault = 0;

// Output_Dev values.
enum OutputDevice : long {
  kDevicePrinter = 0,
  kDevicePreview = 1,
  kDeviceLocalFile = 2,   // file on the user's computer
  kDeviceServerFile = 3,  // file on the server
  kDeviceMFile = 4,       // "М Файл"
};

// The style that the terminal and the printer-selection program work on.
inline constexpr const char* kDefaultDocument = "Default_Document";

// ---- The terminal window's values: section MorvaWindow, named idents ----

inline constexpr const char* kMorvaWindow = "MorvaWindow";
inline constexpr const char* kWindowFontName = "Font_Name";        // default "Courier New"
inline constexpr const char* kWindowFontSize = "Font_Size";        // default 10
inline constexpr const char* kWindowFontCharset = "Font_Charset";  // default 204
inline constexpr const char* kEmulMorva314 = "Emul_Morva_3_14";    // 0/1, default 1
// The window placement as stored: the normal (restored) rectangle, the
// show state and the Windows placement flags and minimised/maximised
// positions.
struct WindowPlacement {
  int flags = 0, showCmd = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
};
// Show states (showCmd).
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShowMaximized = 3;
// The placement's idents and fields, in the order the window writes them;
// a version counts as installed once showCmd exists.
struct PlacementValue {
  const char* ident;
  int WindowPlacement::*field;
};
inline constexpr PlacementValue kPlacementValues[] = {
    {"Left", &WindowPlacement::left},   {"Right", &WindowPlacement::right},
    {"Top", &WindowPlacement::top},     {"Bottom", &WindowPlacement::bottom},
    {"flags", &WindowPlacement::flags}, {"showCmd", &WindowPlacement::showCmd},
    {"MinX", &WindowPlacement::minX},   {"MinY", &WindowPlacement::minY},
    {"MaxX", &WindowPlacement::maxX},   {"MaxY", &WindowPlacement::maxY}};
inline constexpr const char* kShowCmd = "showCmd";

inline constexpr const char* kWindowFontNameDefault = "Courier New";
inline constexpr long kWindowFontSizeDefault = 10;
inline constexpr long kWindowFontCharsetDefault = 204;
inline constexpr long kEmulMorva314Default = 1;

// ---- Style values: subkeys of DocData\<style>\ (default values) --------

inline constexpr const char* kSelectPrinter = "Select_Printer";  // printer name as listed
inline constexpr const char* kFontName = "Printer_Font\\Font_Name";
inline constexpr const char* kFontSize = "Printer_Font\\Font_Size";               // points
inline constexpr const char* kFontColor = "Printer_Font\\Font_Color";             // 0x00BBGGRR
inline constexpr const char* kFontCharset = "Printer_Font\\Font_Charset";         // Windows charset
inline constexpr const char* kBold = "Printer_Font\\Font_Style\\Bold";            // style flags:
inline constexpr const char* kItalic = "Printer_Font\\Font_Style\\Italic";        // exactly 1
inline constexpr const char* kUnderline = "Printer_Font\\Font_Style\\Underline";  // sets the
inline constexpr const char* kStrikeOut = "Printer_Font\\Font_Style\\StrikeOut";  // style
inline constexpr const char* kUpBound = "Printer_Page\\Up_Bound";                 // margins, mm
inline constexpr const char* kDownBound = "Printer_Page\\Down_Bound";
inline constexpr const char* kLeftBound = "Printer_Page\\Left_Bound";
inline constexpr const char* kRightBound = "Printer_Page\\Right_Bound";         // read only
inline constexpr const char* kTakeOffString = "Printer_Page\\Take_Off_String";  // px, read only
inline constexpr const char* kOrientation = "Printer_Page\\Orientation";  // 0 portrait, 1 landscape
inline constexpr const char* kCopies = "Printer_Settings\\Copies";
inline constexpr const char* kTranslatePrinting =
    "TRANSLATE_PRINTING";                                     // 866 -> 1251 when printing
inline constexpr const char* kPrintTtFont = "PRINT_TT_FONT";  // 1 font printing, 0 raw bytes

// "DocData\" + style + "\" + value, the section of one style value.
inline std::string StyleSection(std::string_view styleName, std::string_view value) {
  std::string s = kDocData;
  s += '\\';
  s += styleName;
  s += '\\';
  s += value;
  return s;
}

// ---- What each reader substitutes for an absent style value ------------

// Stands for "the printer font's current value" (font size).
inline constexpr long kCurrentValue = -2147483647L - 1;

struct StyleDefaults {
  long fontSize, fontColor, fontCharset, styleFlag;
  long upBound, downBound, leftBound, rightBound, takeOffString;
  long orientation, copies, translatePrinting, printTtFont;
};

// The terminal applying the current style to the printer.
inline constexpr StyleDefaults kApplyDefaults{kCurrentValue, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1};
// The printer-selection program loading its form (it uses neither
// Right_Bound nor Take_Off_String).
inline constexpr StyleDefaults kSelectDefaults{
    kCurrentValue, 0, 0, 0, 10, 10, 10, 0, 0, 0, 1, 1, 1};
// Copying from an older version and the style text sent to the host
// (neither carries Right_Bound or Take_Off_String).
inline constexpr StyleDefaults kStoredDefaults{8, 0, 0, 0, 10, 10, 10, 0, 0, 0, 1, 1, 1};

}  // namespace style
}  // namespace print
