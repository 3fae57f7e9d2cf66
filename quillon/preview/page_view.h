// The page area of the preview window: every page one under another,
// scrolled continuously with the wheel and the scroll bars, at a zoom the
// user picks, with the hit of a search highlighted.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <map>
#include <memory>
#include <vector>

#include "quillon/common/page_document.h"

namespace quillon {

// The pages a view shows: their sizes, their images and their text boxes.
class PageImages {
 public:
  virtual ~PageImages() = default;
  virtual int count() const = 0;
  // The size of a page (from 0) in points.
  virtual QSizeF size(int page) const = 0;
  // The page drawn at `scale` pixels per point.
  virtual QImage Render(int page, double scale) const = 0;
  // The text boxes of every page, for searching.
  virtual const PageDocument& Texts() = 0;
};

class PageView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  PageView(std::unique_ptr<PageImages> pages, QWidget* parent);
  ~PageView() override;

  int pageCount() const;
  int currentPage() const { return page_; }  // from 1; 0 without pages
  // Scrolls so that the page's top (from 1) is at the top of the view.
  void showPage(int page);

  // 1 shows a page at its real size on the screen.
  double zoom() const { return zoom_; }
  void setZoom(double zoom);
  void zoomIn();
  void zoomOut();
  // Zooms so that the page width, or the whole page, fills the view, and
  // keeps doing so when the view changes its size.
  void fitWidth();
  void fitPage();

  // Searches the page texts (case aside) after the last hit, or from the
  // current page when the text is new; wraps around. False when the text
  // is nowhere. The hit is scrolled into view and highlighted.
  bool find(const QString& text, bool forward);
  // Where the hit is in the viewport; empty without a hit.
  QRect hitRect() const;
  // Where the page (from 1) is in the viewport.
  QRect pageRect(int page) const;
  // A small image of the page (from 1), `width` pixels wide.
  QImage thumbnail(int page, int width) const;

  static constexpr int kGap = 12;  // pixels around and between the pages

 signals:
  void pageChanged(int page);
  void zoomChanged(double zoom);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  enum class Fit { None, Width, Page };
  struct Hit {
    int page = -1;  // from 0
    int box = -1;   // in reading order
    QRectF points;
  };
  double Scale() const;  // pixels per point
  void ApplyZoom(double zoom, Fit fit);
  void Relayout();
  void SetCurrent(int page);
  void EnsureVisible(const QRect& contentRect);
  const QImage& Image(int page);

  std::unique_ptr<PageImages> pages_;
  std::vector<int> tops_;  // each page's top in the content, in pixels
  int contentWidth_ = 0, contentHeight_ = 0;
  double zoom_ = 1;
  Fit fit_ = Fit::None;
  int page_ = 0;
  bool scrolling_ = false;  // scrolled by showPage: the page is set already
  std::map<int, QImage> images_;
  QString needle_;
  Hit hit_;
};

}  // namespace quillon
