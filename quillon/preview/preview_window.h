// The preview window: the pages of a print form with print, the exports
// (PDF, HTML, spreadsheet, RTF), page navigation, zoom, search and the
// outline of the pages.
#pragma once

#include <QDialog>

#include "quillon/preview/preview_source.h"

class QAction;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QToolBar;
class QLineEdit;

namespace quillon {

class PageOutline;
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
  // Where the export dialog starts: the user's documents folder.
  static QString ExportFolder();

 private:
  void PrintClick();
  void ExportClick(ExportKind kind);
  void UpdatePageLabel();
  void AddZoomTools(QToolBar* bar);
  void AddFindTools(QToolBar* bar);
  void ZoomChosen(const QString& choice);
  void ShowZoom(double zoom);
  // Puts the view in place of the one shown, at the same zoom.
  void ShowPages(PageView* view);
  void PageSetupClick();
  void Find(bool forward);

  PreviewSource& source_;
  QString caption_;
  PageView* view_ = nullptr;
  PageOutline* outline_ = nullptr;
  QAction* outlineAction_ = nullptr;
  QHBoxLayout* pages_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QComboBox* zoomBox_ = nullptr;
  QLineEdit* findEdit_ = nullptr;
  QLabel* findLabel_ = nullptr;
};

}  // namespace quillon
