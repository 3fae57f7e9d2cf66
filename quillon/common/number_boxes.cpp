#include "quillon/common/number_boxes.h"

#include <KReportPreRenderer>
#include <KReportRenderObjects>

namespace quillon {

void NumberBoxTracker::Asked(const QString& text) {
  Settle();
  ORODocument* doc = renderer_.document();
  if (!doc || doc->pageCount() == 0) return;
  page_ = doc->page(doc->pageCount() - 1);
  count_ = page_->primitiveCount();
  text_ = text;
}

void NumberBoxTracker::Settle() {
  if (!page_) return;
  // A section's background rectangle goes in front of the page's
  // primitives, so the box may sit one place further on.
  for (int i = count_; i < page_->primitiveCount() && i <= count_ + 1; ++i) {
    const auto* box = dynamic_cast<const OROTextBox*>(page_->primitive(i));
    if (box && box->text() == text_) {
      boxes_.insert(box);
      break;
    }
  }
  page_ = nullptr;
}

}  // namespace quillon
