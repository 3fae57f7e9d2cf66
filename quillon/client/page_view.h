// The page area of the preview window: one page at a time.
#pragma once

#include <QWidget>

namespace quillon {

class PageView : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  virtual int pageCount() const = 0;
  virtual int currentPage() const = 0;  // from 1; 0 without pages
  virtual void showPage(int page) = 0;  // from 1

 signals:
  void pageChanged(int page);
};

}  // namespace quillon
