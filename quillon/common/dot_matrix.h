// Text boxes of printed pages set onto the character grid of a dot-matrix
// printer: 10 characters an inch, 6 lines an inch, 66 lines a page, a form
// feed between pages, the text in the printer's code page.
#pragma once

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "quillon/common/page_document.h"

namespace quillon {

constexpr int kDotMatrixCharsPerInch = 10;
constexpr int kDotMatrixLinesPerInch = 6;
constexpr int kDotMatrixPageLines = 66;

// The lines of every page, as UTF-8, trailing blanks removed, trailing
// empty lines of a page removed.
std::vector<std::vector<std::string>> DotMatrixPages(const PageDocument& doc);
// The printer's bytes: lines ended by CR LF, pages separated by a form feed.
std::string DotMatrixBytes(const PageDocument& doc,
                           platform::CodePage codePage = platform::CodePage::Cp866);

}  // namespace quillon
