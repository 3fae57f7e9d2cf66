// The print-preview service: owns the page count and the preview caption,
// prints through the owner's draw handler, and forwards the preview
// window's buttons as events. It draws nothing itself: every page, on
// screen and on paper, is drawn by OnDraw in printer pixels.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "vidette/printer_metrics.h"

class QPainter;
class QPrinter;

namespace vidette {

class TPreviewForm;

enum TDrawTarget { dtScreen = 0, dtPrinter = 1 };

// The printer's device numbers (printable size in pixels and millimetres,
// resolution).
DeviceCaps CapsOf(QPrinter& printer);

class TPrintService : public QObject {
  Q_OBJECT

 public:
  using NotifyEvent = std::function<void(QObject* sender)>;
  using DrawEvent = std::function<void(TPrintService* sender, QPainter& canvas, int pageNumber,
                                       TDrawTarget target)>;

  // printer is the program's current printer; it outlives the service.
  // onCreate runs at the end of construction.
  TPrintService(QPrinter& printer, QObject* owner = nullptr, const NotifyEvent& onCreate = {});
  ~TPrintService() override;

  QPrinter& printer() const { return printer_; }
  // The printer's device numbers, as the handlers and the window use them.
  DeviceCaps PrinterCaps() const;

  int PageCount() const { return pageCount_; }
  void SetPageCount(int count);  // below 1 is stored as 1
  const QString& PreviewerCaption() const { return caption_; }
  void SetPreviewerCaption(const QString& caption);

  TPreviewForm* PreviewForm() const;

  void ShowPreview();
  void PrintAll();
  // False when the dialog was cancelled.
  bool PrintWithDialog();
  void RedrawPage();
  void AttachPreviewForm(TPreviewForm* form);

  // Runs a handler; an error it raises goes to the application's error box
  // and no further.
  static void Guarded(const std::function<void()>& handler);
  void Fire(const NotifyEvent& event, QObject* sender);

  NotifyEvent OnDestroy;
  DrawEvent OnDraw;
  NotifyEvent OnPrinterSetupChange;
  NotifyEvent OnPrint;
  NotifyEvent OnPreviewOpen;
  NotifyEvent OnPreviewClose;
  NotifyEvent OnPrintStyle;
  NotifyEvent Onsave;
  NotifyEvent OnWord;
  NotifyEvent OnHelp;

 private:
  void PrintPages(int first, int last, bool followPageCount);

  QPrinter& printer_;
  int pageCount_ = 1;
  QString caption_;
  QPointer<TPreviewForm> form_;
};

}  // namespace vidette
