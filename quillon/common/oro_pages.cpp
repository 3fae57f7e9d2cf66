/*
 * Converts a rendered run into the plain pages the exporters read, keeping text boxes and leaving
 * other primitives out. PageOf does the work for one page; PagesOf calls it for the whole run at
 * once, while PageStreamOf defers it to the moment a page is asked for.
 */
#include "quillon/common/oro_pages.h"

#include <QGuiApplication>
#include <QScreen>

namespace quillon {

double RenderDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchX() : 96.0;
}

Page PageOf(const RenderedReport& run, int p, double dpi) {
  const ORODocument& document = *run.document();
  const QRectF full = document.pageLayout().fullRectPixels(static_cast<int>(dpi));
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
    // Right is tested first and wins if both bits are set; with neither, the box is left-aligned.
    t.align = (flags & Qt::AlignRight)     ? TextAlign::Right
              : (flags & Qt::AlignHCenter) ? TextAlign::Center
                                           : TextAlign::Left;
    const QFont font = box->textStyle().font;
    // Qt reports -1 as the point size of a font set in pixels.
    t.fontPoints = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    t.bold = font.bold();
    result.texts.push_back(std::move(t));
  }
  return result;
}

PageDocument PagesOf(const RenderedReport& run, double dpi) {
  PageDocument out;
  out.dpi = dpi;
  for (int p = 0; p < run.pageCount(); ++p) out.pages.push_back(PageOf(run, p, dpi));
  return out;
}

PageStream PageStreamOf(const RenderedReport& run, double dpi) {
  // Nothing is cached: asking for a page twice converts it twice.
  return {dpi, run.pageCount(), [&run, dpi](int p) { return PageOf(run, p, dpi); }};
}

}  // namespace quillon
