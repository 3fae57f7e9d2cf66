// What the printer-selection dialog reads from and writes to the settings
// store: the style "Default_Document" and the selection values beside it.
#pragma once

#include <string>

#include "platform/settings_store.h"

namespace pavane {

struct PavaneStyle {
  std::string printer;   // Select_Printer
  std::string fontName;  // Printer_Font\Font_Name
  long fontSize = 0;     // Printer_Font\Font_Size
  long fontColor = 0;    // 0x00BBGGRR
  long fontCharset = 0;
  bool bold = false, italic = false, underline = false, strikeOut = false;
  bool translate = true;     // TRANSLATE_PRINTING
  bool fontPrinting = true;  // PRINT_TT_FONT
  long copies = 1;
  long upBound = 10, leftBound = 10, downBound = 10;
  long orientation = 0;        // 0 portrait, 1 landscape
  bool alwaysShowMenu = true;  // Always_Show_menu
  long outputDev = 0;          // 0 printer, 1 preview, 2-4 files
  std::string fileName;        // File_Name
};

// Reads with the dialog's defaults; an absent font size gives currentFontSize.
PavaneStyle LoadPavaneStyle(const platform::RegIni& ini, long currentFontSize);

// Writes every value of the style, lists "Default_Document" under Documents
// and makes it current. Throws platform::SettingsStoreError.
void SavePavaneStyle(platform::RegIni& ini, const PavaneStyle& style);

// The result protocol: 1 on OK; the key is deleted on Cancel.
void SetPavaneResultOk(platform::RegIni& ini);
void DeletePavaneResult(platform::RegIni& ini);

}  // namespace pavane
