// The outline beside the preview's pages: a small image of every page,
// drawn when it scrolls into sight; choosing one shows that page.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QPixmap>

namespace quillon {

class PageView;

class PageOutlineModel : public QAbstractListModel {
  Q_OBJECT
 public:
  PageOutlineModel(PageView* view, QObject* parent);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  static constexpr int kThumbnailWidth = 110;
  static constexpr int kKeptThumbnails = 200;

 private:
  PageView* view_;
  mutable QHash<int, QPixmap> thumbnails_;
};

class PageOutline : public QListView {
  Q_OBJECT
 public:
  PageOutline(PageView* view, QWidget* parent);

 private:
  PageView* view_;
};

}  // namespace quillon
