// Raw printing: the host's bytes go unchanged to a printer queue, for
// printers that understand the host's code page and control codes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace print {

class RawPrinter {
 public:
  virtual ~RawPrinter() = default;
  // Opens the printer queue `printerName`; false when there is none.
  virtual bool Open(const std::string& printerName) = 0;
  // Starts a document named `title` (UTF-8) on the open queue; false when
  // the queue takes no jobs.
  virtual bool StartDocument(const std::string& title, int copies, bool landscape) = 0;
  virtual bool Write(const unsigned char* bytes, std::size_t length) = 0;
  // Ends the document, which then prints. False when the queue refused it.
  virtual bool EndDocument() = 0;
  // Closes the queue; a document still started is dropped.
  virtual void Close() = 0;
};

// Raw jobs on the CUPS server (CUPS_SERVER or the system's).
std::unique_ptr<RawPrinter> MakeCupsRawPrinter();

}  // namespace print
