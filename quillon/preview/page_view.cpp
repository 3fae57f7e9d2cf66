/*
 * Lays the pages out in one tall column of pixels, draws those in sight and tracks which one is
 * current. Relayout() turns page sizes and zoom into tops_ and scroll ranges; pageRect() takes the
 * scroll position off again to place a page in the viewport. A page image is rendered when first
 * painted and kept until the zoom changes or room is needed. Scrolling by the user picks the
 * current page from the middle of the view, while showPage(), zooming and find() set scrolling_
 * during their own moves so that this rule doesn't override them.
 */
#include "quillon/preview/page_view.h"

#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace quillon {
namespace {

// Must stay ascending: zoomIn() takes the first step above the zoom, zoomOut() the last one below
// it.
const double kZoomSteps[] = {0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4};
constexpr double kMinZoom = 0.1, kMaxZoom = 8;
// Pages drawn and kept at the current zoom: at most this many, and beyond
// the first two no more bytes than the budget (a page at 400 % on a screen
// of scale 2 takes some 60 MB).
constexpr size_t kKeptImages = 8;
constexpr qint64 kImageBudget = 64 << 20;
const QColor kHitFill(255, 210, 0, 110), kHitLine(230, 120, 0);

}  // namespace

PageView::PageView(std::unique_ptr<PageImages> pages, QWidget* parent)
    : QAbstractScrollArea(parent), pages_(std::move(pages)) {
  setBackgroundRole(QPalette::Dark);
  viewport()->setBackgroundRole(QPalette::Dark);
  viewport()->setAutoFillBackground(true);
  verticalScrollBar()->setSingleStep(40);
  horizontalScrollBar()->setSingleStep(40);
  Relayout();
  if (pageCount() > 0) page_ = 1;
}

PageView::~PageView() = default;

int PageView::pageCount() const { return pages_->count(); }

// At 96 dpi and zoom 1 this is 1.333, so a page 595 points wide takes 793.3 pixels, rounded up to
// 794.
double PageView::Scale() const { return zoom_ * logicalDpiX() / 72.0; }

// To be called after each change of zoom or viewport size. Two pages 1123 pixels high get tops 12
// and 1147 and a content height of 2282. pageRect() rounds sizes up the same way, so the gaps stay
// even.
void PageView::Relayout() {
  const double scale = Scale();
  tops_.clear();
  int y = kGap, width = 0;
  for (int i = 0; i < pageCount(); ++i) {
    const QSizeF size = pages_->size(i) * scale;
    tops_.push_back(y);
    y += static_cast<int>(std::ceil(size.height())) + kGap;
    width = std::max(width, static_cast<int>(std::ceil(size.width())));
  }
  contentWidth_ = width + 2 * kGap;
  contentHeight_ = y;
  const QSize view = viewport()->size();
  verticalScrollBar()->setRange(0, std::max(0, contentHeight_ - view.height()));
  verticalScrollBar()->setPageStep(view.height());
  horizontalScrollBar()->setRange(0, std::max(0, contentWidth_ - view.width()));
  horizontalScrollBar()->setPageStep(view.width());
  viewport()->update();
}

QRect PageView::pageRect(int page) const {
  if (page < 1 || page > pageCount()) return {};
  const QSizeF size = pages_->size(page - 1) * Scale();
  const int w = static_cast<int>(std::ceil(size.width())),
            h = static_cast<int>(std::ceil(size.height()));
  // Centred while narrower than the view.
  const int x = std::max(kGap, (viewport()->width() - w) / 2) - horizontalScrollBar()->value();
  return QRect(x, tops_[page - 1] - verticalScrollBar()->value(), w, h);
}

void PageView::showPage(int page) {
  if (page < 1 || page > pageCount()) return;
  // Near the end the scroll bar may stop short of the page's top, and the middle of the view could
  // then lie on another page. The flag lets the requested page win.
  scrolling_ = true;
  verticalScrollBar()->setValue(tops_[page - 1] - kGap);
  scrolling_ = false;
  SetCurrent(page);
}

void PageView::SetCurrent(int page) {
  // Emitting on a real change alone ends the round trip when a listener calls back into the view.
  if (page == page_) return;
  page_ = page;
  emit pageChanged(page);
}

void PageView::scrollContentsBy(int, int) {
  viewport()->update();
  if (scrolling_ || pageCount() == 0) return;
  // The page under the middle of the view is the current one.
  const int middle = verticalScrollBar()->value() + viewport()->height() / 2;
  // The count of tops at or above the middle is the page number from 1. With tops 12 and 1147, a
  // middle of 700 gives page 1 and 1147 gives page 2; a gap belongs to the page above it. The max
  // covers a middle above the first top.
  const auto after = std::upper_bound(tops_.begin(), tops_.end(), middle);
  SetCurrent(std::max(1, static_cast<int>(after - tops_.begin())));
}

void PageView::ApplyZoom(double zoom, Fit fit) {
  // Stored before the early return below, so a fit that leaves the zoom unchanged is still
  // repeated on resize.
  fit_ = fit;
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (zoom == zoom_) return;
  // The same place of the current page stays at the top of the view.
  const int page = std::max(page_, 1);
  double within = 0;
  // Measured in points with the old scale, so it has to come before zoom_ changes. At scale 1.333,
  // 200 pixels below the page's top are 150 points, which become some 400 pixels at zoom 2.
  if (pageCount() > 0) within = (verticalScrollBar()->value() - tops_[page - 1]) / Scale();
  zoom_ = zoom;
  // The images are kept by page number without their scale, so old ones would be painted at the
  // wrong size.
  images_.clear();
  Relayout();
  if (pageCount() > 0) {
    scrolling_ = true;
    verticalScrollBar()->setValue(tops_[page - 1] + static_cast<int>(within * Scale()));
    scrolling_ = false;
  }
  emit zoomChanged(zoom_);
}

void PageView::setZoom(double zoom) { ApplyZoom(zoom, Fit::None); }

// From a fitted zoom of 1.1 this goes to 1.25, and zoomOut() to 1; above 4 it jumps to kMaxZoom.
// The small margin keeps rounding from choosing the present step again. Going through setZoom()
// also ends fitting.
void PageView::zoomIn() {
  for (double step : kZoomSteps)
    if (step > zoom_ + 1e-6) return setZoom(step);
  setZoom(kMaxZoom);
}

void PageView::zoomOut() {
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
    if (*it < zoom_ - 1e-6) return setZoom(*it);
  setZoom(kMinZoom);
}

void PageView::fitWidth() {
  if (pageCount() == 0) return;
  // The page's width in pixels at zoom 1, so room divided by it is the zoom itself: 876 / 793.3
  // gives 1.104.
  const double width = pages_->size(std::max(page_, 1) - 1).width() * logicalDpiX() / 72.0;
  // Room for the vertical scroll bar, which a fitted page always needs.
  const int room = viewport()->width() - 2 * kGap -
                   (verticalScrollBar()->isVisible() ? 0 : verticalScrollBar()->sizeHint().width());
  ApplyZoom(room / width, Fit::Width);
}

void PageView::fitPage() {
  if (pageCount() == 0) return;
  const QSizeF size = pages_->size(std::max(page_, 1) - 1) * (logicalDpiX() / 72.0);
  // The smaller ratio lets both sides fit.
  const double zoom = std::min((viewport()->width() - 2 * kGap) / size.width(),
                               (viewport()->height() - 2 * kGap) / size.height());
  ApplyZoom(zoom, Fit::Page);
  showPage(std::max(page_, 1));
}

void PageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Needed before fitting, since ApplyZoom() returns early on an unchanged zoom and would leave
  // the scroll ranges of the old size.
  Relayout();
  if (fit_ == Fit::Width) fitWidth();
  if (fit_ == Fit::Page) fitPage();
}

void PageView::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    if (event->angleDelta().y() > 0) zoomIn();
    if (event->angleDelta().y() < 0) zoomOut();
    event->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(event);  // scrolls on across page ends
}

// Takes a page from 0, unlike pageRect(). The reference holds until a later call or a zoom change
// drops that image.
const QImage& PageView::Image(int page) {
  auto it = images_.find(page);
  if (it != images_.end()) return it->second;
  const double ratio = devicePixelRatioF();
  const QSizeF size = pages_->size(page) * Scale() * ratio;
  const qint64 bytes = qint64(std::ceil(size.width())) * qint64(std::ceil(size.height())) * 4;
  // At 794 by 1123 pixels an image takes about 3.6 MB, so the count of eight limits first. At 57
  // MB each, a second image is still admitted because the budget isn't checked with one kept, and
  // a third pushes out the farther one.
  qint64 kept = 0;
  for (const auto& [p, image] : images_) kept += image.sizeInBytes();
  // Pages far from this one are dropped first.
  while (images_.size() >= kKeptImages || (images_.size() >= 2 && kept + bytes > kImageBudget)) {
    auto far =
        std::max_element(images_.begin(), images_.end(), [page](const auto& a, const auto& b) {
          return std::abs(a.first - page) < std::abs(b.first - page);
        });
    kept -= far->second.sizeInBytes();
    images_.erase(far);
  }
  QImage image = pages_->Render(page, Scale() * ratio);
  // Makes drawImage() use logical pixels; without it a page would come out twice as large on a
  // screen of ratio 2.
  image.setDevicePixelRatio(ratio);
  return images_.emplace(page, std::move(image)).first->second;
}

void PageView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QRect view = viewport()->rect();
  for (int p = 1; p <= pageCount(); ++p) {
    const QRect rect = pageRect(p);
    if (rect.bottom() < view.top()) continue;
    // Tops grow with the page number, so no later page can be in sight.
    if (rect.top() > view.bottom()) break;
    painter.fillRect(rect, Qt::white);
    painter.drawImage(rect.topLeft(), Image(p - 1));
    painter.setPen(palette().color(QPalette::Shadow));
    // A one-pixel pen draws past the right and bottom of its rectangle; the adjustment keeps the
    // frame on the page.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
  }
  const QRect hit = hitRect();
  if (!hit.isEmpty()) {
    painter.fillRect(hit, kHitFill);
    painter.setPen(QPen(kHitLine, 2));
    painter.drawRect(hit);
  }
}

QRect PageView::hitRect() const {
  // The hit is stored in points and placed anew on each call, so it follows zooming and scrolling
  // without an update.
  if (hit_.page < 0) return {};
  const QRect page = pageRect(hit_.page + 1);
  const double scale = Scale();
  return QRectF(page.left() + hit_.points.left() * scale, page.top() + hit_.points.top() * scale,
                hit_.points.width() * scale, hit_.points.height() * scale)
      .toAlignedRect();
}

void PageView::EnsureVisible(const QRect& rect) {
  const QRect view = viewport()->rect();
  // Takes viewport coordinates. With a view 600 high and a hit at 900, the bar moves by 700 and
  // the hit lands at 200, a third of the way down.
  if (rect.top() < view.top() || rect.bottom() > view.bottom())
    verticalScrollBar()->setValue(verticalScrollBar()->value() + rect.top() - view.height() / 3);
  if (rect.left() < view.left() || rect.right() > view.right())
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + rect.left() - kGap);
}

bool PageView::find(const QString& text, bool forward) {
  if (text.isEmpty() || pageCount() == 0) return false;
  const PageDocument& texts = pages_->Texts();
  std::vector<std::vector<const PageText*>> order;
  size_t total = 0;
  for (const Page& page : texts.pages) {
    order.push_back(ReadingOrder(page));
    total += order.back().size();
  }
  // Without a single box the inner loop below would circle through empty pages forever; equal
  // counts let page index order.
  if (total == 0 || order.size() != static_cast<size_t>(pageCount())) return false;
  // Every box once, starting next to the last hit (or at the current page).
  int page = std::max(page_, 1) - 1, box = forward ? -1 : static_cast<int>(order[page].size());
  // A new text starts just outside the current page's boxes, so the first move lands on its first
  // or last box; a repeated one moves on from the hit.
  if (text.compare(needle_, Qt::CaseInsensitive) == 0 && hit_.page >= 0) {
    page = hit_.page;
    box = hit_.box;
  }
  needle_ = text;
  // After total moves the walk is back at its starting box, so a sole match is found again.
  for (size_t step = 0; step <= total; ++step) {
    box += forward ? 1 : -1;
    while (box < 0 || box >= static_cast<int>(order[page].size())) {
      // Adding pageCount() keeps the remainder from going negative: back from page 0 of 5 gives 4.
      // Empty pages are passed over by the loop.
      page = (page + (forward ? 1 : -1) + pageCount()) % pageCount();
      box = forward ? 0 : static_cast<int>(order[page].size()) - 1;
    }
    const PageText* t = order[page][box];
    if (!QString::fromStdString(t->text).contains(text, Qt::CaseInsensitive)) continue;
    hit_ = {page, box,
            QRectF(texts.Points(t->x), texts.Points(t->y), texts.Points(t->width),
                   texts.Points(t->height))};
    scrolling_ = true;
    EnsureVisible(hitRect());
    scrolling_ = false;
    SetCurrent(page + 1);
    viewport()->update();
    return true;
  }
  // With no hit left, the same text searched again starts from the current page.
  hit_ = {};
  viewport()->update();
  return false;
}

QImage PageView::thumbnail(int page, int width) const {
  if (page < 1 || page > pageCount()) return {};
  // Rendered apart from images_, so thumbnails don't push out pages at the current zoom; 110
  // pixels for 595 points is a scale of 0.185.
  return pages_->Render(page - 1, width / pages_->size(page - 1).width());
}

}  // namespace quillon
