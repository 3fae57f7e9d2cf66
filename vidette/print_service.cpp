/*
 * Connects a printer, a preview window that may or may not exist, and the owner's event handlers.
 * Page count and caption are kept here and passed on to the window whenever one is attached, so
 * they can be set before it is created. Printing calls the same OnDraw handler as the preview,
 * with the printer as target.
 */
#include "vidette/print_service.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>
#include <stdexcept>

#include "qtsupport/window_front.h"
#include "vidette/messages.h"
#include "vidette/preview_form.h"

namespace vidette {

TPrintService::TPrintService(QPrinter& printer, QObject* owner, const NotifyEvent& onCreate)
    : QObject(owner), printer_(printer), caption_(QStringLiteral("Предварительный просмотр")) {
  if (onCreate) Guarded([&] { onCreate(this); });
}

// An exception leaving a destructor would end the program, so the handler runs guarded. The window
// may outlive the service and must drop its pointer to it.
TPrintService::~TPrintService() {
  if (OnDestroy) Guarded([&] { OnDestroy(this); });
  if (form_) form_->SetService(nullptr);
}

void TPrintService::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowApplicationError(QString::fromStdString(e.what()));
  }
}

void TPrintService::Fire(const NotifyEvent& event, QObject* sender) {
  if (event) event(sender);
}

DeviceCaps CapsOf(QPrinter& printer) {
  DeviceCaps caps;
  caps.horzRes = printer.width();
  caps.vertRes = printer.height();
  caps.horzSizeMm = printer.widthMM();
  caps.vertSizeMm = printer.heightMM();
  caps.logPixelsX = printer.logicalDpiX();
  caps.logPixelsY = printer.logicalDpiY();
  return caps;
}

DeviceCaps TPrintService::PrinterCaps() const { return CapsOf(printer_); }

TPreviewForm* TPrintService::PreviewForm() const { return form_.data(); }

void TPrintService::SetPageCount(int count) {
  pageCount_ = count < 1 ? 1 : count;
  if (form_) form_->SetPageTotal(pageCount_);
}

void TPrintService::SetPreviewerCaption(const QString& caption) {
  caption_ = caption;
  if (form_) form_->setWindowTitle(caption_);
}

void TPrintService::ShowPreview() {
  if (form_) {
    if (form_->isMinimized()) form_->showNormal();
    qtsupport::BringToFront(*form_);
    return;
  }
  auto* form = new TPreviewForm(qobject_cast<QWidget*>(parent()));
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->SetService(this);
  AttachPreviewForm(form);
  form->SetPageTotal(pageCount_);
  form->setWindowTitle(caption_);
  Fire(OnPreviewOpen, this);
  form->showMaximized();
}

// Passing null detaches. The close handler runs before form_ is cleared, so it can still reach the
// window; a repeated detach returns early and fires nothing.
void TPrintService::AttachPreviewForm(TPreviewForm* form) {
  if (form == form_) return;
  if (!form && OnPreviewClose) OnPreviewClose(this);
  form_ = form;
}

void TPrintService::RedrawPage() {
  if (form_) form_->RedrawPage();
}

void TPrintService::PrintPages(int first, int last, bool followPageCount) {
  Fire(OnPrint, this);
  QPainter painter;
  if (!painter.begin(&printer_))
    throw std::runtime_error("Не удалось начать печать на принтере \"" +
                             printer_.printerName().toStdString() + "\"");
  if (OnDraw) {
    for (int i = first; i <= last; ++i) {
      // Drawing may change pageCount_. If a job for pages 1 to 5 shrinks to 3 while page 1 is
      // drawn, the loop stops after page 3.
      OnDraw(this, painter, i, dtPrinter);
      // The draw handler may have paginated again: no sheet for a page that
      // no longer exists.
      const int end = followPageCount ? std::min(last, pageCount_) : last;
      if (i >= end) break;
      // Reached only when another page follows, so no blank sheet ends the job.
      printer_.newPage();
    }
  }
  painter.end();
  if (printer_.printerState() == QPrinter::Error)
    throw std::runtime_error("Ошибка печати на принтере \"" + printer_.printerName().toStdString() +
                             "\"");
}

void TPrintService::PrintAll() { PrintPages(1, pageCount_, true); }

bool TPrintService::PrintWithDialog() {
  QWidget* owner = qobject_cast<QWidget*>(parent());
  if (!owner) owner = form_;
  QPrintDialog dialog(&printer_, owner);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setMinMax(1, pageCount_);
  dialog.setFromTo(1, pageCount_);
  // Clears a range left on the printer by an earlier dialog.
  printer_.setPrintRange(QPrinter::AllPages);
  if (dialog.exec() != QDialog::Accepted) return false;
  int first = 1;
  int last = pageCount_;
  if (printer_.printRange() == QPrinter::PageRange && printer_.fromPage() > 0) {
    first = printer_.fromPage();
    // A reversed range prints its first page only: 3 to 2 becomes 3 to 3.
    last = std::max(first, printer_.toPage());
  }
  // The dialog may have changed the paper, so the window is fitted again and the owner told before
  // any page is drawn.
  if (form_) form_->ApplyZoom();
  Fire(OnPrinterSetupChange, this);
  PrintPages(first, last, true);
  return true;
}

}  // namespace vidette
