/*
 * Turns the text into an OpenDocument file by building a QTextDocument in memory, one block per
 * kept line, and writing it out in one go. Page-break characters become block formats instead of
 * text, and failures leave as exceptions.
 */
#include "vidette/odt_export.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/paths.h"

namespace vidette {

void WriteOdt(const TextPages& text, const QString& path) {
  const print::PrinterFont& f = text.layout().font;
  QTextCharFormat chars;
  chars.setFontFamily(QString::fromStdString(f.face));
  if (f.size > 0) chars.setFontPointSize(static_cast<double>(f.size));
  chars.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
  chars.setFontItalic(f.italic);
  chars.setFontUnderline(f.underline);

  QTextDocument doc;
  QFont base(QString::fromStdString(f.face));
  if (f.size > 0) base.setPointSize(static_cast<int>(f.size));
  doc.setDefaultFont(base);
  QTextCursor cursor(&doc);
  const char pageBreak = text.pageBreak();
  // A new document already holds one empty block, so the first line fills that one; inserting
  // another would put an empty line on top.
  bool firstBlock = true;
  bool breakPending = false;
  for (const std::string& line : text.lines()) {
    const bool hasBreak = line.find(pageBreak) != std::string::npos;
    if (line.size() == 1 && hasBreak) {
      // The break is handed to the next kept line; before the first one it is dropped, so no empty
      // page leads.
      breakPending = !firstBlock;
      continue;
    }
    std::string kept;
    // Without the unsigned cast, bytes from 0x80 up could count as negative and be dropped along
    // with the control characters.
    for (char c : line)
      if (c != pageBreak && (static_cast<unsigned char>(c) >= 0x20 || c == '\t')) kept.push_back(c);
    QTextBlockFormat block;
    if ((hasBreak || breakPending) && !firstBlock)
      block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (firstBlock)
      cursor.setBlockFormat(block);
    else
      cursor.insertBlock(block);
    cursor.insertText(text.Decode(kept), chars);
    firstBlock = false;
    breakPending = false;
  }
  if (firstBlock) cursor.setCharFormat(chars);

  QTextDocumentWriter writer(path, "odf");
  if (!writer.write(&doc))
    throw std::runtime_error("Не удалось записать документ " + path.toStdString() + ": " +
                             writer.device()->errorString().toStdString());
}

QString NewExportFolder() {
  // mkdtemp fills in the X's in this very string, which then names the folder.
  std::string pattern = platform::TempDir() + "vidette-XXXXXX";
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("Не удалось создать временную папку " + pattern + ": " +
                             std::strerror(errno));
  return QString::fromStdString(pattern) + QLatin1Char('/');
}

}  // namespace vidette
