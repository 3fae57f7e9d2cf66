// The preview window: the pages of a print form with print, the exports
// (PDF, HTML, spreadsheet, RTF) and page navigation.
#pragma once

#include <QDialog>

#include "quillon/client/preview_source.h"

class QLabel;

namespace quillon {

class PageView;

// In the order of kReportFormats.
enum class ExportKind { Pdf, Html, Xlsx, Rtf };

class TPreviewForm : public QDialog {
  Q_OBJECT
 public:
  TPreviewForm(PreviewSource& source, const QString& caption, QWidget* parent = nullptr);

  PageView* pageView() const { return view_; }
  // Writes the export to `path`; false with the reason shown in a message.
  bool Export(ExportKind kind, const QString& path, QString& error);

 private:
  void PrintClick();
  void ExportClick(ExportKind kind);
  void UpdatePageLabel();

  PreviewSource& source_;
  QString caption_;
  PageView* view_ = nullptr;
  QLabel* pageLabel_ = nullptr;
};

}  // namespace quillon
