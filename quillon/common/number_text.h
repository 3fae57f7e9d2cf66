// The number rule of number columns: a text that is a floating-point number
// in the workstation's notation is written back in the shortest general
// form with 15 significant digits and the workstation's decimal separator;
// any other text stays as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// The decimal separator of the process's LC_NUMERIC locale.
char SystemDecimalSeparator();

// The number in `text` written with `decimal` as its separator (blanks
// around it allowed, an exponent allowed), or nothing.
std::optional<double> ParseLocaleNumber(std::string_view text, char decimal);
// 15 significant digits, trailing zeros dropped, `decimal` as separator.
std::string FormatGeneral(double value, char decimal);
// The rule above.
std::string NormalizeNumberText(const std::string& text, char decimal);

}  // namespace quillon
