// The printer object that print styles are applied to: the current printer,
// the font that printing draws with, copies and orientation. The terminal's
// core sees only this interface; the Qt front end implements it over a
// QPrinter driven by CUPS (qt_printer_device.h).
#pragma once

#include <string>
#include <vector>

namespace print {

// The font that font printing draws with (the printer's canvas font).
struct PrinterFont {
  std::string face = "Courier New";
  long size = 10;    // points
  long color = 0;    // 0x00BBGGRR
  long charset = 1;  // Windows charset number (1: default charset)
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;

  bool operator==(const PrinterFont& o) const {
    return face == o.face && size == o.size && color == o.color && charset == o.charset &&
           bold == o.bold && italic == o.italic && underline == o.underline &&
           strikeOut == o.strikeOut;
  }
};

enum class PageOrientation { Portrait, Landscape };

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;

  // Names of the installed printers as the system lists them.
  virtual std::vector<std::string> PrinterNames() = 0;
  // The system's default printer, "" when there is none.
  virtual std::string DefaultPrinterName() = 0;
  // Makes the printer of that name (spelled as listed) current. False when
  // the printer cannot be selected.
  virtual bool SelectPrinter(const std::string& name) = 0;
  virtual std::string CurrentPrinter() = 0;

  // Whether a font of that face can be drawn with, the face compared
  // without regard to case.
  virtual bool HasFont(const std::string& face) = 0;
  virtual PrinterFont Font() = 0;
  virtual void SetFont(const PrinterFont& font) = 0;

  // False when the current printer's driver cannot be reached.
  virtual bool SetCopies(int copies) = 0;
  virtual bool SetOrientation(PageOrientation orientation) = 0;
};

}  // namespace print
