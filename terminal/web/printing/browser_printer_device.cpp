/*
 * Puts the browser's own printer in front of the CUPS queues and answers for both. current_ holds
 * the selected name, and browser() compares it to decide whether a setting goes on to cups_ or
 * simply succeeds.
 */
#include "terminal/web/printing/browser_printer_device.h"

#include <fontconfig/fontconfig.h>

#include <strings.h>

namespace terminal::web {

const char kBrowserPrinter[] = "PDF в браузере";

std::vector<std::string> BrowserPrinterDevice::PrinterNames() {
  std::vector<std::string> names{kBrowserPrinter};
  for (std::string& n : cups_.PrinterNames()) names.push_back(std::move(n));
  return names;
}

std::string BrowserPrinterDevice::DefaultPrinterName() {
  const std::string cups = cups_.DefaultPrinterName();
  return cups.empty() ? kBrowserPrinter : cups;
}

bool BrowserPrinterDevice::SelectPrinter(const std::string& name) {
  if (strcasecmp(name.c_str(), kBrowserPrinter) == 0) {
    // Stores the constant's own spelling, since browser() compares exactly while the match above
    // ignores case.
    current_ = kBrowserPrinter;
    return true;
  }
  // A refused name leaves the earlier selection in place.
  if (!cups_.SelectPrinter(name)) return false;
  current_ = cups_.CurrentPrinter();
  return true;
}

std::string BrowserPrinterDevice::CurrentPrinter() { return current_; }

bool BrowserPrinterDevice::HasFont(const std::string& face) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
  // FcFontList lists only fonts that match the family; unlike FcFontMatch, it offers no substitute
  // for a missing face.
  FcFontSet* fonts = FcFontList(nullptr, pattern, fields);
  const bool found = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(fields);
  FcPatternDestroy(pattern);
  return found;
}

bool BrowserPrinterDevice::SetCopies(int copies) { return browser() || cups_.SetCopies(copies); }

bool BrowserPrinterDevice::SetOrientation(::print::PageOrientation orientation) {
  return browser() || cups_.SetOrientation(orientation);
}

}  // namespace terminal::web
