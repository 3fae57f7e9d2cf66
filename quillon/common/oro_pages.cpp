#include "quillon/common/oro_pages.h"

#include <QGuiApplication>
#include <QScreen>

namespace quillon {

double RenderDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchX() : 96.0;
}

PageDocument PagesOf(const RenderedReport& run, double dpi) {
  const ORODocument& document = *run.document();
  PageDocument out;
  out.dpi = dpi;
  const QRectF full = document.pageLayout().fullRectPixels(static_cast<int>(dpi));
  for (int p = 0; p < document.pageCount(); ++p) {
    const OROPage* page = document.page(p);
    Page result;
    result.width = full.width();
    result.height = full.height();
    for (int i = 0; i < page->primitiveCount(); ++i) {
      const auto* box = dynamic_cast<const OROTextBox*>(page->primitive(i));
      if (!box) continue;
      PageText t;
      t.x = box->position().x();
      t.y = box->position().y();
      t.width = box->size().width();
      t.height = box->size().height();
      t.text = box->text().toStdString();
      t.number = run.IsNumber(box);
      const int flags = box->flags();
      t.align = (flags & Qt::AlignRight)     ? TextAlign::Right
                : (flags & Qt::AlignHCenter) ? TextAlign::Center
                                             : TextAlign::Left;
      const QFont font = box->textStyle().font;
      t.fontPoints = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
      t.bold = font.bold();
      result.texts.push_back(std::move(t));
    }
    out.pages.push_back(std::move(result));
  }
  return out;
}

}  // namespace quillon
