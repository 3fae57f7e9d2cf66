/*
 * Lists the pages of a PageView as a single column of thumbnails and keeps the two in step. A
 * click on a row shows that page in the view, and the view's pageChanged moves the list's current
 * row. Rows count from 0 and pages from 1, so each crossing adds or takes away one. The model
 * announces no row changes and relies on a fixed page count.
 */
#include "quillon/preview/page_outline.h"

#include "quillon/preview/page_view.h"

namespace quillon {

PageOutlineModel::PageOutlineModel(PageView* view, QObject* parent)
    : QAbstractListModel(parent), view_(view) {}

int PageOutlineModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : view_->pageCount();
}

QVariant PageOutlineModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int page = index.row() + 1;
  if (role == Qt::DisplayRole) return QString("Страница %1").arg(page);
  if (role != Qt::DecorationRole) return {};
  // The list asks only for the rows in sight.
  auto it = thumbnails_.find(page);
  if (it == thumbnails_.end() && thumbnails_.size() >= kKeptThumbnails) thumbnails_.clear();
  if (it == thumbnails_.end())
    it = thumbnails_.insert(page, QPixmap::fromImage(view_->thumbnail(page, kThumbnailWidth)));
  return *it;
}

PageOutline::PageOutline(PageView* view, QWidget* parent) : QListView(parent), view_(view) {
  setModel(new PageOutlineModel(view, this));
  // Icon mode by itself flows left to right and wraps; the next calls make it one fixed column.
  setViewMode(QListView::IconMode);
  setFlow(QListView::TopToBottom);
  setWrapping(false);
  setMovement(QListView::Static);
  setUniformItemSizes(true);
  setIconSize(QSize(PageOutlineModel::kThumbnailWidth, PageOutlineModel::kThumbnailWidth * 3 / 2));
  setSpacing(6);
  setFixedWidth(PageOutlineModel::kThumbnailWidth + 48);
  connect(this, &QListView::clicked, this,
          [this](const QModelIndex& index) { view_->showPage(index.row() + 1); });
  // setCurrentIndex() doesn't emit clicked, so following the view doesn't scroll it back.
  connect(view, &PageView::pageChanged, this,
          [this](int page) { setCurrentIndex(model()->index(page - 1, 0)); });
}

}  // namespace quillon
