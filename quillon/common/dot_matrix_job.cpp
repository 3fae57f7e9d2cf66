/*
 * Converts the pages to dot-matrix bytes and sends them to a CUPS queue as one raw job, giving a
 * failure back as a message.
 */
#include "quillon/common/dot_matrix_job.h"

#include "print/raw_printer.h"
#include "quillon/common/dot_matrix.h"

namespace quillon {

bool PrintDotMatrix(const PageDocument& doc, const std::string& printer, const std::string& title,
                    int copies, std::string& error) {
  const std::string bytes = DotMatrixBytes(doc);
  auto raw = print::MakeCupsRawPrinter();
  if (!raw->Open(printer)) {
    error = "Нет принтера \"" + printer + "\"";
    return false;
  }
  // Each step runs only if the one before it succeeded; Close follows either way, and a failure at
  // any step gives the same message.
  const bool ok = raw->StartDocument(title, copies, false) &&
                  raw->Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) &&
                  raw->EndDocument();
  raw->Close();
  if (!ok) error = "Принтер \"" + printer + "\" не принял задание";
  return ok;
}

}  // namespace quillon
