/*
 * Turns pages of positioned text into HTML, RTF or XLSX. HTML keeps each box at its own place,
 * while RTF and XLSX arrange the boxes in rows taken from TextLines. The HTML and RTF builders
 * return the whole content as a string for WriteTextFile, whereas the XLSX writer pulls pages from
 * a PageStream and hands the cells to libxlsxwriter. WritePagesAs chooses among them by format
 * name.
 */
#include "quillon/common/page_exports.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "platform/codepage.h"
#include "quillon/common/number_text.h"

namespace quillon {
namespace {

// Going byte by byte suits UTF-8, because the bytes of a multi-byte character are 0x80 or above
// and match none of the cases.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "<br>"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  std::replace(s.begin(), s.end(), ',', '.');  // CSS wants '.', whatever the locale
  return s;
}

// RTF text: ASCII as is (with the control characters escaped), everything
// else as \uN? with N the signed 16-bit code unit.
std::string RtfEscape(const std::string& utf8) {
  std::string out;
  for (char32_t ch : platform::DecodeUtf8(utf8)) {
    if (ch == '\\' || ch == '{' || ch == '}') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch == '\n') {
      // The blank ends the control word; without it, letters that follow would be read as part of
      // its name.
      out += "\\line ";
    } else if (ch >= 0x20 && ch < 0x80) {
      out += static_cast<char>(ch);
    } else if (ch >= 0x80) {
      auto unit = [&](unsigned u) { out += "\\u" + std::to_string(static_cast<int16_t>(u)) + "?"; };
      if (ch > 0xFFFF) {
        ch -= 0x10000;
        unit(0xD800 + (ch >> 10));
        unit(0xDC00 + (ch & 0x3FF));
      } else {
        unit(ch);
      }
    }
  }
  return out;
}

// A twip is a twentieth of a point: 100 pixels at 100 dpi are 72 points, or 1440 twips.
long Twips(const PageDocument& doc, double pixels) { return std::lround(doc.Points(pixels) * 20); }

}  // namespace

std::string HtmlOfPages(const PageDocument& doc, const std::string& title) {
  std::string out =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(title) +
      "</title>\n<style>.page{position:relative;border:1px solid #ccc;margin:8pt 0;background:#fff}"
      ".t{position:absolute;white-space:pre;overflow:hidden;font-family:sans-serif}</style></"
      "head><body>\n";
  for (const Page& page : doc.pages) {
    out += "<div class=\"page\" style=\"width:" + Num(doc.Points(page.width)) +
           "pt;height:" + Num(doc.Points(page.height)) + "pt\">\n";
    for (const PageText* t : ReadingOrder(page)) {
      const char* align = t->align == TextAlign::Right    ? "right"
                          : t->align == TextAlign::Center ? "center"
                                                          : "left";
      out += "<div class=\"t\" style=\"left:" + Num(doc.Points(t->x)) +
             "pt;top:" + Num(doc.Points(t->y)) + "pt;width:" + Num(doc.Points(t->width)) +
             "pt;height:" + Num(doc.Points(t->height)) + "pt;font-size:" + Num(t->fontPoints) +
             "pt;text-align:" + align + (t->bold ? ";font-weight:bold" : "") + "\">" +
             HtmlEscape(t->text) + "</div>\n";
    }
    out += "</div>\n";
  }
  out += "</body></html>\n";
  return out;
}

std::string RtfOfPages(const PageDocument& doc) {
  std::string out = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}\n";
  for (std::size_t p = 0; p < doc.pages.size(); ++p) {
    const Page& page = doc.pages[p];
    // \sect closes the section before it, so it stands between pages and not ahead of the first.
    if (p > 0) out += "\\sect\n";
    out += "\\sectd\\pgwsxn" + std::to_string(Twips(doc, page.width)) + "\\pghsxn" +
           std::to_string(Twips(doc, page.height)) + "\n";
    for (const auto& line : TextLines(page)) {
      out += "\\trowd";
      // A row definition lists the right edges of its cells before any content, hence the two
      // loops over the line. The minimum of 1 keeps an edge positive for a box lying off the left
      // side.
      for (const PageText* t : line)
        out += "\\cellx" + std::to_string(std::max(1L, Twips(doc, t->x + t->width)));
      out += "\n";
      for (const PageText* t : line) {
        const char* align = t->align == TextAlign::Right    ? "\\qr"
                            : t->align == TextAlign::Center ? "\\qc"
                                                            : "\\ql";
        // \fs counts half points, so 10 points become \fs20. The blank after the last control word
        // ends it and is not shown as text.
        out += "\\pard\\intbl" + std::string(align) + "\\fs" +
               std::to_string(std::lround(t->fontPoints * 2)) + (t->bold ? "\\b " : " ") +
               RtfEscape(t->text) + (t->bold ? "\\b0" : "") + "\\cell\n";
      }
      out += "\\row\n";
    }
  }
  out += "}\n";
  return out;
}

bool WriteTextFile(const std::string& path, const std::string& content, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = "Не удается создать файл " + path;
    return false;
  }
  const bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  // fclose comes first in the condition so that the file is closed even after a short write. It
  // also flushes the buffer, so a full disk may show up only here.
  if (std::fclose(f) != 0 || !ok) {
    error = "Не удается записать файл " + path;
    return false;
  }
  return true;
}

bool WriteXlsx(const PageDocument& doc, const std::string& path, char decimal, std::string& error) {
  return WriteXlsx(PageStream{doc.dpi, static_cast<int>(doc.pages.size()),
                              [&doc](int p) { return doc.pages[p]; }},
                   path, decimal, error);
}

bool WriteXlsx(const PageStream& pages, const std::string& path, char decimal, std::string& error) {
  // Columns: the distinct left edges of all text boxes, in points rounded
  // to whole points, in order; rows: the text lines of all pages in turn.
  // Two passes over the pages, each page made when it is needed.
  auto points = [&](double pixels) { return std::lround(pixels * 72.0 / pages.dpi); };
  // The map keeps the edges sorted, and rounding merges near ones: 71.6 and 72.3 points both
  // become column edge 72.
  std::map<long, int> columnOf;
  for (int p = 0; p < pages.count; ++p)
    for (const PageText& t : pages.page(p).texts)
      if (!t.text.empty()) columnOf.emplace(points(t.x), 0);
  int next = 0;
  // Numbers can be given only once all edges are known: edges 36, 72 and 200 get columns 0, 1 and
  // 2.
  for (auto& c : columnOf) c.second = next++;

  // Rows are written in order, so each one leaves memory once it is done:
  // a long report does not sit in memory twice.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
  if (!workbook) {
    error = "Не удается создать файл " + path;
    return false;
  }
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
  lxw_row_t row = 0;
  for (int p = 0; p < pages.count; ++p) {
    const Page page = pages.page(p);
    for (const auto& line : TextLines(page)) {
      for (const PageText* t : line) {
        // The stream must yield the same pages in both passes: an edge not seen in the first would
        // be added here with column 0.
        const lxw_col_t col = static_cast<lxw_col_t>(columnOf[points(t->x)]);
        const auto number = t->number ? ParseLocaleNumber(t->text, decimal) : std::nullopt;
        // The parser also accepts "inf" and "nan", which a numeric cell cannot hold, so they go
        // out as text, as does a number column's value that does not parse.
        if (number && std::isfinite(*number))
          worksheet_write_number(sheet, row, col, *number, nullptr);
        else
          worksheet_write_string(sheet, row, col, t->text.c_str(), nullptr);
      }
      // The row counter runs on across pages, so a page's first line directly follows the last
      // line of the page before.
      ++row;
    }
  }
  // The file is assembled and written here, so trouble with the path or the disk surfaces in this
  // status. The call also frees the workbook, on failure too.
  const lxw_error status = workbook_close(workbook);
  if (status != LXW_NO_ERROR) {
    error = "Не удается записать файл " + path + ": " + lxw_strerror(status);
    return false;
  }
  return true;
}

bool WritePagesAs(std::string_view format, const PageDocument& doc, const std::string& path,
                  const std::string& title, char decimal, std::string& error) {
  if (format == "html") return WriteTextFile(path, HtmlOfPages(doc, title), error);
  if (format == "rtf") return WriteTextFile(path, RtfOfPages(doc), error);
  if (format == "xlsx") return WriteXlsx(doc, path, decimal, error);
  // Names are compared exactly, so "HTML" ends up here and no file is touched.
  error = "Неизвестный формат " + std::string(format);
  return false;
}

}  // namespace quillon
