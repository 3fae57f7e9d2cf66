// The preview source of a PDF prepared by the server: pages drawn with
// poppler, printed as a PDF job on the chosen CUPS queue, exported in the
// other formats as the server prepares them (or, without a server, from
// poppler's text boxes).
#include <cups/cups.h>
#include <poppler-qt5.h>

#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryFile>

#include "quillon/preview/page_view.h"
#include "quillon/preview/preview_source.h"

namespace quillon {
namespace {

// The text boxes of the document's pages, in points: words on one line
// joined while the gap between them is a blank's.
PageDocument PopplerPages(const Poppler::Document& doc) {
  PageDocument pages;
  // Poppler measures in points, 72 to the inch, so its coordinates are stored unconverted.
  pages.dpi = 72;
  for (int i = 0; i < doc.numPages(); ++i) {
    std::unique_ptr<Poppler::Page> p(doc.page(i));
    Page page;
    page.width = p->pageSizeF().width();
    page.height = p->pageSizeF().height();
    const QList<Poppler::TextBox*> words = p->textList();
    // Points into page.texts and is taken anew after each push_back, which may move the elements.
    PageText* current = nullptr;
    for (const Poppler::TextBox* w : words) {
      const QRectF box = w->boundingBox();
      // For a word 12 points high, a top less than 6 points from the current box's and a gap under
      // 12 join it to that box. The joined box keeps the top and height of its first word and
      // grows to the right.
      if (current && std::abs(box.top() - current->y) < box.height() / 2 &&
          box.left() - (current->x + current->width) < box.height()) {
        current->text += " " + w->text().toStdString();
        current->width = box.right() - current->x;
      } else {
        PageText t;
        t.x = box.left();
        t.y = box.top();
        t.width = box.width();
        t.height = box.height();
        t.text = w->text().toStdString();
        t.fontPoints = box.height() * 0.8;
        page.texts.push_back(std::move(t));
        current = &page.texts.back();
      }
    }
    // textList() hands the boxes over to the caller.
    qDeleteAll(words);
    pages.pages.push_back(std::move(page));
  }
  return pages;
}

// The pages drawn by poppler.
class PdfPages : public PageImages {
 public:
  // Shares the document with PdfSource, so it stays open while either of them lives.
  explicit PdfPages(std::shared_ptr<Poppler::Document> doc) : doc_(std::move(doc)) {}
  int count() const override { return doc_->numPages(); }
  QSizeF size(int page) const override {
    std::unique_ptr<Poppler::Page> p(doc_->page(page));
    // A page poppler can't give still gets a size, that of A4 in points, so the layout has no
    // hole; Render() returns a null image for it.
    return p ? p->pageSizeF() : QSizeF(595, 842);
  }
  QImage Render(int page, double scale) const override {
    std::unique_ptr<Poppler::Page> p(doc_->page(page));
    // renderToImage() takes dots per inch: 72 is one pixel per point, and a scale of 1.333 gives
    // 96.
    return p ? p->renderToImage(72 * scale, 72 * scale) : QImage();
  }
  const PageDocument& Texts() override {
    // Reading every page's words is slow on a long document, so it waits for the first search and
    // is kept for the next ones.
    if (!texts_) texts_ = std::make_unique<PageDocument>(PopplerPages(*doc_));
    return *texts_;
  }

 private:
  std::shared_ptr<Poppler::Document> doc_;
  std::unique_ptr<PageDocument> texts_;
};

// Holds the PDF twice: the bytes as received, for printing and saving, and the document parsed
// from them, for the view and the text boxes.
class PdfSource : public PreviewSource {
 public:
  PdfSource(const QByteArray& pdf, const QString& title, FormatFetch fetch)
      : pdf_(pdf),
        title_(title),
        fetch_(std::move(fetch)),
        doc_(Poppler::Document::loadFromData(pdf_)) {
    // The document is null when the bytes don't parse; construction goes on and Loaded() reports
    // it later.
    if (doc_) doc_->setRenderHint(Poppler::Document::TextAntialiasing);
  }

  PageView* CreateView(QWidget* parent, QString& error) override {
    if (!Loaded(error)) return nullptr;
    return new PageView(std::make_unique<PdfPages>(doc_), parent);
  }

  bool Print(QWidget* parent, QString& error) override {
    if (!Loaded(error)) return false;
    QPrinter printer;
    printer.setDocName(title_);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle("Печать");
    // Cancelling returns false with error left as it was, unlike the failures below, which set it.
    if (dialog.exec() != QDialog::Accepted) return false;
    QTemporaryFile file;
    // CUPS reads the file by its name, so the bytes have to be flushed out of Qt's buffer first.
    // The file is deleted when the method returns, by which time cupsPrintFile() has sent it.
    if (!file.open() || file.write(pdf_) != pdf_.size() || !file.flush()) {
      error = "Не удается записать временный файл для печати";
      return false;
    }
    cups_option_t* options = nullptr;
    // cupsAddOption() allocates the list and returns its new length; three copies give one option,
    // copies=3. The list is freed before the result is looked at, so both outcomes release it.
    int count =
        cupsAddOption("copies", QByteArray::number(printer.copyCount()).constData(), 0, &options);
    const int job = cupsPrintFile(printer.printerName().toUtf8().constData(),
                                  file.fileName().toUtf8().constData(), title_.toUtf8().constData(),
                                  count, options);
    cupsFreeOptions(count, options);
    // Job numbers start above 0; 0 means the queue refused the job.
    if (job == 0) {
      error = QString("Принтер \"%1\" не принял задание: %2")
                  .arg(printer.printerName(), QString::fromUtf8(cupsLastErrorString()));
      return false;
    }
    return true;
  }

  // Writes the received bytes without asking Loaded(), so it works on a PDF poppler can't open.
  bool WritePdf(const QString& path, QString& error) override {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf_) != pdf_.size()) {
      error = QString("Не удается записать файл %1").arg(path);
      return false;
    }
    return true;
  }

  bool Export(int format, const QString& path, const QString& title, QString& error) override {
    if (format == 0 || !fetch_) return PreviewSource::Export(format, path, title, error);
    QByteArray report;
    // Fetched before the target is opened, as opening empties an existing file: a failed fetch
    // leaves it untouched.
    if (!fetch_(format, report, error)) return false;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(report) != report.size()) {
      error = QString("Не удается записать файл %1").arg(path);
      return false;
    }
    return true;
  }

  bool Pages(PageDocument& pages, QString& error) override {
    if (!Loaded(error)) return false;
    pages = PopplerPages(*doc_);
    return true;
  }

 private:
  bool Loaded(QString& error) const {
    // A PDF that needs a password does load, but locked, and is refused like an unreadable one.
    if (doc_ && !doc_->isLocked()) return true;
    error = "Полученный от сервера отчёт не читается как PDF";
    return false;
  }

  // Declared before doc_, whose initialiser reads it; members are initialised in the order of
  // declaration.
  QByteArray pdf_;
  QString title_;
  FormatFetch fetch_;
  std::shared_ptr<Poppler::Document> doc_;
};

}  // namespace

// Returns a source even for unreadable bytes; CreateView(), Print() and Pages() then fail with the
// message from Loaded().
std::unique_ptr<PreviewSource> MakePdfSource(const QByteArray& pdf, const QString& title,
                                             FormatFetch fetch) {
  return std::make_unique<PdfSource>(pdf, title, std::move(fetch));
}

}  // namespace quillon
