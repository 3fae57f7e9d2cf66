/*
 * Answers printer questions by asking the CUPS server anew each time and keeps just the chosen
 * queue's name, never a destination handle. Copies and orientation are stored here without being
 * sent to CUPS, and a setter stores its value only after Reachable() has found the queue.
 */
#include "print/cups_printer_device.h"

#include <cups/cups.h>

namespace print {

std::vector<std::string> CupsPrinterDevice::PrinterNames() {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::vector<std::string> names;
  // Instances are saved option sets sharing their queue's name, so listing them would repeat it.
  for (int i = 0; i < count; ++i)
    if (!dests[i].instance) names.emplace_back(dests[i].name);
  cupsFreeDests(count, dests);
  return names;
}

std::string CupsPrinterDevice::DefaultPrinterName() {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  if (!dest) return "";
  std::string name = dest->name;
  cupsFreeDests(1, dest);
  return name;
}

bool CupsPrinterDevice::SelectPrinter(const std::string& name) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
  if (!dest) return false;
  cupsFreeDests(1, dest);
  current_ = name;
  return true;
}

bool CupsPrinterDevice::Reachable() {
  // With nothing selected, the first check adopts the default queue, and current_ then keeps it
  // even if the default changes.
  if (current_.empty()) current_ = DefaultPrinterName();
  if (current_.empty()) return false;
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, current_.c_str(), nullptr);
  if (!dest) return false;
  cupsFreeDests(1, dest);
  return true;
}

bool CupsPrinterDevice::SetCopies(int copies) {
  if (!Reachable()) return false;
  copies_ = copies < 1 ? 1 : copies;
  return true;
}

bool CupsPrinterDevice::SetOrientation(PageOrientation orientation) {
  if (!Reachable()) return false;
  orientation_ = orientation;
  return true;
}

}  // namespace print
