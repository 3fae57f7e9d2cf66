// Exports of printed pages: HTML with positioned boxes, RTF with one table
// per page (a row per text line, a section per page), XLSX with rows and
// columns taken from the positions (a number column's finite values as
// numbers, every other text as it is). Each returns false
// with the reason in `error` when the file cannot be written.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "quillon/common/page_document.h"

namespace quillon {

std::string HtmlOfPages(const PageDocument& doc, const std::string& title);
std::string RtfOfPages(const PageDocument& doc);

bool WriteTextFile(const std::string& path, const std::string& content, std::string& error);
// `decimal`: the separator the number columns' values were written with.
bool WriteXlsx(const PageDocument& doc, const std::string& path, char decimal, std::string& error);
// Pages made one at a time, so that a long report's texts need not all be
// in memory at once.
struct PageStream {
  double dpi = 96;
  int count = 0;
  std::function<Page(int)> page;
};
bool WriteXlsx(const PageStream& pages, const std::string& path, char decimal, std::string& error);
// One of the above by the name of its format ("html", "xlsx", "rtf"); false
// with the reason for another name.
bool WritePagesAs(std::string_view format, const PageDocument& doc, const std::string& path,
                  const std::string& title, char decimal, std::string& error);

}  // namespace quillon
