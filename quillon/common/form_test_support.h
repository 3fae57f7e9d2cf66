// Templates and print data for tests and benchmarks: a list of orders
// grouped by client, with a page header, a page footer with the page
// number and report variables.
#pragma once

#include <string>

#include "quillon/common/print_data_test_support.h"

namespace quillon::testing {

// The source may be a column ("Item"), a group and its value ("Шапка.Org") or an expression
// starting with "=". Arguments are pasted into the attributes as they are, so a quote, "&" or "<"
// must arrive already written as an XML entity.
inline std::string Field(const std::string& name, const std::string& source, const std::string& x,
                         const std::string& width, const std::string& align = "left") {
  // Top and height are fixed at 0.1 and 0.6 cm, so the item ends at 0.7 cm, inside the 0.8 cm that
  // Section gives. Items of one section share a line and are kept apart only by x and width.
  return "<report:field report:name=\"" + name + "\" report:item-data-source=\"" + source +
         "\" report:horizontal-align=\"" + align + "\" report:vertical-align=\"center\" svg:x=\"" +
         x + "\" svg:y=\"0.1cm\" svg:width=\"" + width +
         "\" svg:height=\"0.6cm\" report:z-index=\"1\">"
         "<report:text-style fo:font-size=\"10\" fo:font-family=\"DejaVu Sans\" "
         "fo:foreground-color=\"#000000\" "
         "fo:background-color=\"#ffffff\" fo:background-opacity=\"0%\"/>"
         "<report:line-style report:line-style=\"nopen\" report:line-weight=\"0\" "
         "report:line-color=\"#000000\"/>"
         "</report:field>";
}

// The fixed-text counterpart of Field, with the same line and font, so a label and a field side by
// side line up. The caption is pasted in unescaped as well, and alignment is always left.
inline std::string Label(const std::string& name, const std::string& caption, const std::string& x,
                         const std::string& width) {
  return "<report:label report:name=\"" + name + "\" report:caption=\"" + caption +
         "\" report:horizontal-align=\"left\" report:vertical-align=\"center\" svg:x=\"" + x +
         "\" svg:y=\"0.1cm\" svg:width=\"" + width +
         "\" svg:height=\"0.6cm\" report:z-index=\"1\">"
         "<report:text-style fo:font-size=\"10\" fo:font-family=\"DejaVu Sans\" "
         "fo:foreground-color=\"#000000\" "
         "fo:background-color=\"#ffffff\" fo:background-opacity=\"0%\"/>"
         "<report:line-style report:line-style=\"nopen\" report:line-weight=\"0\" "
         "report:line-color=\"#000000\"/>"
         "</report:label>";
}

// Takes the finished XML of its items, usually several Field and Label results joined together.
// The type decides the section's role, such as "detail" or "group-footer", and the caller must
// place the section under the matching parent: group sections inside the group, page sections
// directly in the body.
inline std::string Section(const std::string& type, const std::string& items) {
  return "<report:section svg:height=\"0.8cm\" fo:background-color=\"#ffffff\" "
         "report:section-type=\"" +
         type + "\">" + items + "</report:section>";
}

// The report:content element of the orders list; `detailExtra` adds items
// to the detail section.
inline std::string OrdersContent(const std::string& detailExtra = "") {
  // The namespaces are declared on this element, so it can be put under any root. Its sources must
  // exist in the data: Client, Item and Sum in the main table and Org in the group "Шапка", as
  // OrdersData supplies them. In the detail section the item covers 2 to 10 cm and the sum 11 to
  // 14 cm, so an extra item avoids overlap from 14 cm on.
  return "<report:content xmlns:report=\"http://kexi-project.org/report/2.0\" "
         "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">"
         "<report:title>Заказы</report:title>"
         "<report:page-style report:print-orientation=\"portrait\" fo:margin-bottom=\"10mm\" "
         "fo:margin-top=\"10mm\" fo:margin-left=\"10mm\" fo:margin-right=\"10mm\" "
         "report:page-size=\"A4\">predefined</report:page-style>"
         "<report:body>" +
         Section("header-page-any", Label("title", "Список заказов", "1cm", "5cm") +
                                        Field("org", "Шапка.Org", "7cm", "8cm")) +
         Section("footer-page-any",
                 Label("pagelabel", "Страница", "14cm", "2.5cm") +
                     Field("page", "=constants.PageNumber()", "16.5cm", "1.5cm")) +
         "<report:detail>"
         "<report:group report:group-column=\"Client\" report:group-sort=\"ascending\">" +
         Section("group-header", Label("clientlabel", "Клиент:", "1cm", "2cm") +
                                     Field("client", "Client", "3cm", "8cm")) +
         Section("group-footer", Label("endlabel", "Итого по клиенту", "1cm", "5cm")) +
         "</report:group>" +
         Section("detail", Field("item", "Item", "2cm", "8cm") +
                               Field("sum", "Sum", "11cm", "3cm", "right") + detailExtra) +
         "</report:detail></report:body></report:content>";
}

// The main table named here must match the table name in OrdersData. There is one part only; a
// test of several parts has to build its own root.
inline std::string OrdersTemplate(const std::string& detailExtra = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><quillon-form version=\"1\" "
         "main-table=\"Orders\">" +
         OrdersContent(detailExtra) + "</quillon-form>";
}

// `rows` orders, three clients in turn-blocks ("Альфа", "Бета", "Гамма").
inline TestPrintData OrdersData(int rows) {
  TestPrintData data;
  data.groups.push_back({"Шапка", {{"Org", "ООО 'Ромашка'"}}});
  TestTable orders{"Orders", {"Client#1", "Item#1", "Sum#0", "Qty#0", "Note#3"}, {}};
  const char* clients[] = {"Альфа", "Бета", "Гамма"};
  // i * 3 / rows grows from 0 to at most 2, so equal clients stay adjacent and already in
  // ascending order. Seven rows give blocks of 3, 2 and 2; two rows give only the first two
  // clients. With no rows the loop is skipped and the table is empty. Sums run 1.50, 2.50 and so
  // on, and quantities repeat 0 to 6.
  for (int i = 0; i < rows; ++i)
    orders.rows.push_back({clients[i * 3 / (rows > 0 ? rows : 1)], "Товар " + std::to_string(i + 1),
                           std::to_string(i + 1) + ".50", std::to_string(i % 7), "примечание"});
  data.tables.push_back(orders);
  data.tables.push_back({"Info", {"Manager#1"}, {{"Иванов"}}});
  return data;
}

}  // namespace quillon::testing
