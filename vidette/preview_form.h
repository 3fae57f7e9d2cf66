// The preview window: toolbar, the scroll box with the page panel and its
// shadow, the status bar of six panels, the zoom menu; and the page panel,
// which maps the printer pixels of one page onto itself.
#pragma once

#include <QAbstractScrollArea>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <array>

#include "vidette/print_service.h"
#include "vidette/zoom_geometry.h"

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace vidette {

class TPreviewForm;

// The white page: one OnDraw call per repaint, in printer pixels.
class TDrawPanel : public QWidget {
 public:
  explicit TDrawPanel(TPreviewForm* form, QWidget* parent);
  bool painting() const { return painting_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TPreviewForm* form_;
  bool painting_ = false;
};

// A scroll box whose ranges the window sets; its children keep their places
// and move with the scroll bars.
class TScrollBox : public QAbstractScrollArea {
 public:
  explicit TScrollBox(QWidget* parent);
  void Place(QWidget* child, const QRect& where);
  void SetRanges(int horizontal, int vertical);
  QSize ClientSize() const;  // without scroll bars
  int hRange() const { return hRange_; }
  int vRange() const { return vRange_; }

 protected:
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateBars();
  void UpdatePlaces();
  std::vector<std::pair<QPointer<QWidget>, QRect>> places_;
  int hRange_ = 0;
  int vRange_ = 0;
};

class TPreviewForm : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kLineIncrement = 8;
  static constexpr int kStatusPanels = 6;

  explicit TPreviewForm(QWidget* parent = nullptr);
  ~TPreviewForm() override;

  TPrintService* Service() const { return service_; }
  void SetService(TPrintService* service) { service_ = service; }

  int ZoomIndex() const { return zoomIndex_; }
  int PageTotal() const { return pageTotal_; }
  int CurrentPage() const { return currentPage_; }

  void SetZoom(int index);
  void SetPageTotal(int total);
  void GoToPage(int page);
  void ApplyZoom();
  void RedrawPage();

  // Writes panel 0..5 of the status bar; FitStatusPanels widens every panel
  // to its text plus 10 pixels.
  void SetStatusText(int panel, const QString& text);
  QString StatusText(int panel) const;
  void FitStatusPanels();
  int StatusPanelWidth(int panel) const;

  // Handles a key as the window's key table says; false when it has no use.
  bool HandleKey(int key, Qt::KeyboardModifiers modifiers);

  // The parts tests and handlers reach.
  TDrawPanel* DrawPanel() const { return drawPanel_; }
  QWidget* ShadowPanel() const { return shadow_; }
  TScrollBox* ScrollBox() const { return scrollBox_; }
  QMenu* ZoomMenu() const { return zoomMenu_; }
  QAction* ToolAction(const char* objectName) const;
  QToolButton* ScaleButton() const { return scaleButton_; }
  QStatusBar* StatusBar() const;
  DeviceCaps PageCaps() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildToolbar();
  void BuildZoomMenu();
  void BuildStatusBar();
  void PlaceStatusPanels();
  void UpdatePageControls();
  void FireServiceEvent(TPrintService::NotifyEvent TPrintService::*event);
  void PrintAllClick();
  void PrintDialogClick();
  void ScrollBy(Qt::Orientation orientation, int delta);
  void ScrollTo(Qt::Orientation orientation, int position);

  QPointer<TPrintService> service_;
  int zoomIndex_ = kZoomWholePage;
  int pageTotal_ = 1;
  int currentPage_ = 1;
  bool zoomQueued_ = false;

  TScrollBox* scrollBox_ = nullptr;
  QWidget* shadow_ = nullptr;
  TDrawPanel* drawPanel_ = nullptr;
  QMenu* zoomMenu_ = nullptr;
  std::array<QAction*, kZoomCount> zoomItems_{};
  QToolButton* scaleButton_ = nullptr;
  QWidget* panelRow_ = nullptr;
  std::array<QLabel*, kStatusPanels> panels_{};
  std::array<int, kStatusPanels> panelWidths_{};
};

}  // namespace vidette
