// The preview program's question box.
#pragma once

#include <QVariantList>
#include <stdexcept>

namespace vidette {

// Raised when the box cannot be built or shown; the text starts with
// "RunDialix Error ".
class DialixError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parameters by index, later ones may be missing: 0 message (CR starts a
// line), 1 caption ("Сообщение"), 2 answers separated by '_' ("OK"),
// 3 default answer (1), 4 Esc answer (0), 5 fixed button width (automatic),
// 6 picture number (0 none: 1 information, 2 warning, 3 error, 4 question).
// Shows the box modally and returns the 1-based answer, or the Esc answer
// after Esc or "Отмена".
int RunDialix(const QVariantList& params);

}  // namespace vidette
