/*
 * Drives one QPrinter and remembers the font to draw with. A queue is chosen by name first; copies
 * and orientation are then set on it, each after a fresh check that the queue still exists. The
 * font is held as plain values and turned into a QFont and a QColor when a painter asks for them.
 */
#include "print/qt/qt_printer_device.h"

#include <QFontDatabase>
#include <QPageLayout>
#include <QPrinterInfo>

namespace print {

QtPrinterDevice::QtPrinterDevice() : printer_(QPrinter::HighResolution) {}

std::vector<std::string> QtPrinterDevice::PrinterNames() {
  std::vector<std::string> names;
  for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
  return names;
}

std::string QtPrinterDevice::DefaultPrinterName() {
  return QPrinterInfo::defaultPrinterName().toStdString();
}

bool QtPrinterDevice::SelectPrinter(const std::string& name) {
  const QString wanted = QString::fromStdString(name);
  printer_.setPrinterName(wanted);
  // An unknown name silently selects the default printer instead.
  return printer_.printerName() == wanted && printer_.outputFormat() == QPrinter::NativeFormat;
}

std::string QtPrinterDevice::CurrentPrinter() { return printer_.printerName().toStdString(); }

bool QtPrinterDevice::HasFont(const std::string& face) {
  const QString wanted = QString::fromStdString(face);
  for (const QString& family : QFontDatabase().families())
    if (family.compare(wanted, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Looks the name up among the printers again, so a queue removed after selection is noticed before
// a setting is made.
bool QtPrinterDevice::Reachable() {
  return printer_.isValid() && printer_.outputFormat() == QPrinter::NativeFormat &&
         !QPrinterInfo::printerInfo(printer_.printerName()).isNull();
}

bool QtPrinterDevice::SetCopies(int copies) {
  if (!Reachable()) return false;
  printer_.setCopyCount(copies < 1 ? 1 : copies);
  return true;
}

bool QtPrinterDevice::SetOrientation(PageOrientation orientation) {
  if (!Reachable()) return false;
  return printer_.setPageOrientation(
      orientation == PageOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

QFont QtPrinterDevice::CanvasFont() const {
  QFont f(QString::fromStdString(font_.face));
  // QFont needs a point size above zero; otherwise Qt's default size stays.
  if (font_.size > 0) f.setPointSize(static_cast<int>(font_.size));
  f.setBold(font_.bold);
  f.setItalic(font_.italic);
  f.setUnderline(font_.underline);
  f.setStrikeOut(font_.strikeOut);
  return f;
}

QColor QtPrinterDevice::CanvasColor() const {
  // The colour is packed as 0x00BBGGRR, red in the low byte: 0x00332211 gives red 0x11, green
  // 0x22, blue 0x33.
  const unsigned long c = static_cast<unsigned long>(font_.color);
  return QColor(static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff),
                static_cast<int>((c >> 16) & 0xff));
}

}  // namespace print
