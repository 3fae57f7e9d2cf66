/*
 * Drives the preview window and its print service together on a PDF printer with fixed page
 * geometry, so that sizes and scroll positions can be checked as exact numbers. Tests change the
 * page count, zoom or event handlers, then read the outcome back from the form's actions, panels
 * and scroll bars. The fixture links form and service in both directions, while the landscape and
 * window-lifetime tests build their own objects. A test that meets a modal dialog must register
 * its answering callback before the key that opens it, because that key press returns only after
 * the dialog closes.
 */
#include "vidette/preview_form.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QStatusBar>

#include "vidette/messages.h"
#include "vidette/qt_test_support.h"

namespace vidette {
namespace {

using testing::PressKey;

// A PDF printer has fixed numbers: A4 at 600 dpi, no unprintable border.
void MakeTestPrinter(QPrinter& printer,
                     QPageLayout::Orientation orientation = QPageLayout::Portrait) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  // The resolution is fixed because the expected panel sizes are derived from it: 210 mm at 600
  // dpi is 4960 whole pixels.
  printer.setResolution(600);
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0)));
}

// Gives each test a fresh printer, service and visible form, attached to each other and showing a
// single page.
class PreviewFormTest : public ::testing::Test {
 protected:
  // The service holds the printer by reference, so setting the printer up in the body still
  // reaches it. Both links are needed: SetService lets the form call the service, and
  // AttachPreviewForm lets the service push page totals and captions to the form. processEvents
  // delivers the pending show and resize events, so that tests start from settled sizes.
  PreviewFormTest() : service_(printer_) {
    MakeTestPrinter(printer_);
    form_.SetService(&service_);
    service_.AttachPreviewForm(&form_);
    form_.resize(900, 700);
    form_.show();
    QApplication::processEvents();
  }

  // Declared first, and therefore destroyed last, because service_ refers to it for its whole
  // life.
  QPrinter printer_{QPrinter::HighResolution};
  TPrintService service_;
  TPreviewForm form_;
};

TEST_F(PreviewFormTest, InitialStateAndCaptions) {
  EXPECT_EQ(form_.windowTitle(), QStringLiteral("Предварительный просмотр"));
  EXPECT_EQ(form_.ZoomIndex(), kZoomWholePage);
  EXPECT_EQ(form_.PageTotal(), 1);
  EXPECT_EQ(form_.CurrentPage(), 1);
  struct Item {
    const char* name;
    const char* caption;
    const char* hint;
  };
  // Looked up by action name, so the order of the rows does not matter. The hints name the same
  // shortcuts that the key tests press.
  const Item items[] = {
      {"tbtPrint", "Печать", "Печать alt+P"},
      {"tbtPrintDialog", "Принтер", "Диалог печати Ctrl+P"},
      {"btnStyles", "Настройки", "Стили Morva Ctrl+Alt+P"},
      {"tbtScale", "Масштаб", "Ctrl+V"},
      {"tbtPrevPage", "Назад", "Предыдущая страница Ctrl+Влево"},
      {"tbtNextPage", "Вперед", "Следующая страница Ctrl+Вправо"},
      {"btnSave", "Сохранить", "Сохранить ctrl+S"},
      {"btnWord", "Экспорт", "Экспорт Ctrl+W"},
      {"btnHelp", "Помощь", "Помощь"},
  };
  for (const auto& item : items) {
    QAction* a = form_.ToolAction(item.name);
    ASSERT_TRUE(a) << item.name;
    EXPECT_EQ(a->text(), QString::fromUtf8(item.caption));
    EXPECT_EQ(a->toolTip(), QString::fromUtf8(item.hint));
  }
  const auto zoom = form_.ZoomMenu()->actions();
  // Asserted rather than expected, since the lines below index entries 7 and 8 directly.
  ASSERT_EQ(zoom.size(), 9);
  EXPECT_EQ(zoom[7]->text(), QStringLiteral("По ширине страницы"));
  EXPECT_EQ(zoom[8]->text(), QStringLiteral("Страница целиком"));
  EXPECT_TRUE(zoom[8]->isChecked());
  // With one page there is nothing to turn to, so the status bar and the page buttons stay hidden.
  EXPECT_FALSE(form_.StatusBar()->isVisible());
  EXPECT_FALSE(form_.ToolAction("tbtPrevPage")->isVisible());
}

// Walks the page total up and down and checks that the current page stays within 1 to the total,
// and that the buttons follow it.
TEST_F(PreviewFormTest, PageTotalRules) {
  // A count below 1 is raised to 1 by the service, so the form never receives a total of zero.
  service_.SetPageCount(0);
  EXPECT_EQ(service_.PageCount(), 1);
  EXPECT_EQ(form_.PageTotal(), 1);

  service_.SetPageCount(5);
  EXPECT_EQ(form_.PageTotal(), 5);
  EXPECT_TRUE(form_.StatusBar()->isVisible());
  EXPECT_TRUE(form_.ToolAction("tbtNextPage")->isVisible());
  // On the first page of several the back button is visible but disabled; on the last page the
  // same holds for the forward button.
  EXPECT_FALSE(form_.ToolAction("tbtPrevPage")->isEnabled());
  EXPECT_TRUE(form_.ToolAction("tbtNextPage")->isEnabled());
  EXPECT_EQ(form_.StatusText(0), QStringLiteral("Стр. 1 из 5"));

  form_.GoToPage(5);
  EXPECT_EQ(form_.CurrentPage(), 5);
  EXPECT_TRUE(form_.ToolAction("tbtPrevPage")->isEnabled());
  EXPECT_FALSE(form_.ToolAction("tbtNextPage")->isEnabled());
  form_.GoToPage(99);  // clamped
  EXPECT_EQ(form_.CurrentPage(), 5);
  form_.GoToPage(-3);
  EXPECT_EQ(form_.CurrentPage(), 1);

  // Starts from page 4 so that the new total of 3 lies below the current page and forces a move.
  form_.GoToPage(4);
  service_.SetPageCount(3);  // below the current page: the last page shows
  EXPECT_EQ(form_.CurrentPage(), 3);
  EXPECT_EQ(form_.StatusText(0), QStringLiteral("Стр. 3 из 3"));

  service_.SetPageCount(1);
  EXPECT_EQ(form_.CurrentPage(), 1);
  EXPECT_FALSE(form_.StatusBar()->isVisible());
  EXPECT_FALSE(form_.ToolAction("tbtNextPage")->isVisible());
  EXPECT_FALSE(form_.ToolAction("tbtPrevPage")->isEnabled());
}

// The window takes on extra height when the total first exceeds one page, and gives it back at one
// page. Going from 2 to 3 pages must not add the height a second time, and the final height must
// equal the first exactly.
TEST_F(PreviewFormTest, StatusBarGrowsAndShrinksTheWindow) {
  const int h = form_.height();
  service_.SetPageCount(2);
  const int grown = form_.height();
  EXPECT_GT(grown, h);
  service_.SetPageCount(3);
  EXPECT_EQ(form_.height(), grown);
  service_.SetPageCount(1);
  EXPECT_EQ(form_.height(), h);
}

// Going to the page already shown must not touch the scroll bar, while a real page change starts
// at the top of the new page.
TEST_F(PreviewFormTest, GoToTheSamePageKeepsTheScrollPosition) {
  service_.SetPageCount(3);
  form_.SetZoom(0);
  QScrollBar* v = form_.ScrollBox()->verticalScrollBar();
  // Without this range setValue(100) would be clamped, and the comparison below would fail for the
  // wrong reason.
  ASSERT_GT(v->maximum(), 100);
  v->setValue(100);
  form_.GoToPage(1);
  EXPECT_EQ(v->value(), 100);
  form_.GoToPage(2);
  EXPECT_EQ(v->value(), 0);
}

TEST_F(PreviewFormTest, ZoomPlacesPanelAndShadow) {
  form_.SetZoom(2);  // 100%
  EXPECT_TRUE(form_.ZoomMenu()->actions()[2]->isChecked());
  const QRect panel = form_.DrawPanel()->geometry();
  EXPECT_EQ(panel.topLeft(), QPoint(8, 8));
  // The factors are paper pixels, zoom percent, screen dpi and printer dpi, divided in whole
  // numbers: 4960 * 100 * 96 / 600 / 100 gives 793.
  EXPECT_EQ(panel.width(), 4960 * 100 * 96 / 600 / 100);
  // The height follows from the rounded width, not from the paper height in pixels: 793 * 297 /
  // 210 gives 1121.
  EXPECT_EQ(panel.height(), panel.width() * 297 / 210);
  EXPECT_EQ(form_.ShadowPanel()->geometry(), panel.translated(4, 4));
  EXPECT_TRUE(form_.DrawPanel()->isVisible());
  EXPECT_TRUE(form_.ShadowPanel()->isVisible());
  EXPECT_FALSE(form_.ShadowPanel()->isEnabled());
  // The scroll range is the panel plus a margin of 8 on each side; the shadow's offset of 4 falls
  // inside that margin.
  EXPECT_EQ(form_.ScrollBox()->vRange(), panel.height() + 16);
  EXPECT_EQ(form_.ScrollBox()->hRange(), panel.width() + 16);

  // Triggers the menu entry instead of calling SetZoom, which also proves that a menu position and
  // its zoom index are the same number.
  form_.ZoomMenu()->actions()[kZoomWholePage]->trigger();
  EXPECT_EQ(form_.ZoomIndex(), kZoomWholePage);
  const QSize client = form_.ScrollBox()->ClientSize();
  const QRect whole = form_.DrawPanel()->geometry();
  // For upright paper in this window the height is the limit: the page fills the client height
  // less the two margins, and is centred across. The vertical range is then 0, as nothing is left
  // to scroll.
  EXPECT_EQ(whole.height(), client.height() - 16);
  EXPECT_EQ(whole.left(), (client.width() - whole.width()) / 2);
  EXPECT_EQ(form_.ScrollBox()->vRange(), 0);
}

// The counterpart of the portrait case: wide paper in a narrow, tall window must be fitted by its
// width and centred vertically. It builds its own objects because the fixture's printer is
// portrait.
TEST(PreviewFormLandscape, WholePageLimitedByWidth) {
  QPrinter printer(QPrinter::HighResolution);
  MakeTestPrinter(printer, QPageLayout::Landscape);
  TPrintService service(printer);
  TPreviewForm form;
  form.SetService(&service);
  form.resize(500, 700);
  form.show();
  // Events are not processed here as they are in the fixture, so the zoom is recomputed explicitly
  // for the size the window has now.
  form.ApplyZoom();
  const QSize client = form.ScrollBox()->ClientSize();
  const QRect whole = form.DrawPanel()->geometry();
  EXPECT_EQ(whole.width(), client.width() - 16);
  EXPECT_EQ(whole.height(), whole.width() * 210 / 297);
  EXPECT_EQ(whole.top(), (client.height() - whole.height()) / 2);
  // More than the plain margin above the page shows that the height was not the limiting side.
  EXPECT_GT(whole.top(), 8);
}

// The key table: each key with its modifiers and what it must do.
TEST_F(PreviewFormTest, KeyTable) {
  std::vector<std::string> fired;
  // Returns a handler that appends its name to the list. The name is copied into the handler,
  // while the list is shared by reference.
  auto record = [&fired](const char* name) {
    return [&fired, name](QObject*) { fired.emplace_back(name); };
  };
  service_.OnWord = record("word");
  service_.Onsave = record("save");
  service_.OnPrintStyle = record("style");
  service_.OnHelp = record("help");
  // Not expected by any row; it is recorded so that an unwanted print from one of the P rows shows
  // up in the list.
  service_.OnPrint = record("print");

  struct KeyCase {
    int key;
    Qt::KeyboardModifiers mods;
    const char* event;
  };
  // Rows with nullptr must fire nothing. The W rows show that Shift is tolerated beside Ctrl,
  // while an added Alt or a missing Ctrl blocks the event.
  const KeyCase cases[] = {
      {Qt::Key_W, Qt::ControlModifier, "word"},
      {Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, "word"},
      {Qt::Key_W, Qt::ControlModifier | Qt::AltModifier, nullptr},
      {Qt::Key_W, Qt::NoModifier, nullptr},
      {Qt::Key_S, Qt::ControlModifier, "save"},
      {Qt::Key_S, Qt::AltModifier, nullptr},
      {Qt::Key_P, Qt::ControlModifier | Qt::AltModifier, "style"},
      {Qt::Key_P, Qt::NoModifier, nullptr},
      {Qt::Key_F1, Qt::NoModifier, "help"},
      {Qt::Key_F1, Qt::ShiftModifier, "help"},
  };
  for (const auto& c : cases) {
    fired.clear();
    PressKey(&form_, c.key, c.mods);
    // Comparing the whole list also catches an event that fires twice or together with another.
    if (c.event)
      EXPECT_EQ(fired, std::vector<std::string>{c.event}) << c.key << " " << int(c.mods);
    else
      EXPECT_TRUE(fired.empty()) << c.key << " " << int(c.mods);
  }
}

// Keys pressed while a child has the focus must act as if pressed in the window itself. The
// handler must also receive the form as sender, not the child.
TEST_F(PreviewFormTest, KeysReachTheWindowFromChildren) {
  int words = 0;
  service_.OnWord = [&words](QObject* sender) {
    ++words;
    EXPECT_TRUE(qobject_cast<TPreviewForm*>(sender));
  };
  PressKey(form_.ScrollBox()->viewport(), Qt::Key_W, Qt::ControlModifier);
  PressKey(form_.DrawPanel(), Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(words, 2);
}

TEST_F(PreviewFormTest, CtrlVPopsUpTheZoomMenu) {
  // The menu opens without blocking, so it can be examined as soon as the key press returns.
  PressKey(&form_, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(form_.ZoomMenu()->isVisible());
  form_.ZoomMenu()->hide();
}

TEST_F(PreviewFormTest, ScrollKeys) {
  // A small window keeps the page steps short enough that the rows below stay inside the scroll
  // ranges asserted next.
  form_.resize(600, 500);
  QApplication::processEvents();
  form_.SetZoom(0);  // 200%: both bars scroll
  QApplication::processEvents();
  QScrollBar* h = form_.ScrollBox()->horizontalScrollBar();
  QScrollBar* v = form_.ScrollBox()->verticalScrollBar();
  // These limits keep the expected positions from being clamped: the largest vertical one is 300
  // plus a client height of under 500, well below 1000.
  ASSERT_GT(h->maximum(), 900);
  ASSERT_GT(v->maximum(), 1000);
  const int clientH = form_.ScrollBox()->viewport()->height();
  const int clientW = form_.ScrollBox()->viewport()->width();

  struct ScrollCase {
    int key;
    Qt::KeyboardModifiers mods;
    int hBefore, vBefore;
    int hAfter, vAfter;  // -1: the bar's maximum
  };
  const int mid = 300;
  // Arrows move by 8 and a page step is the client size less 8, so a strip of 8 pixels remains in
  // view. PageUp from 300 + clientH therefore lands on 308. Ctrl turns PageUp and PageDown into
  // jumps to the ends, but turns Left and Right into page steps; Ctrl+Left from 300 stops at 0.
  // Home and End move only the horizontal bar unless Ctrl is held. Shift+Down must scroll nothing.
  const ScrollCase cases[] = {
      {Qt::Key_Down, Qt::NoModifier, 0, mid, 0, mid + 8},
      {Qt::Key_Up, Qt::NoModifier, 0, mid, 0, mid - 8},
      {Qt::Key_PageDown, Qt::NoModifier, 0, mid, 0, mid + clientH - 8},
      {Qt::Key_PageUp, Qt::NoModifier, 0, mid + clientH, 0, mid + 8},
      {Qt::Key_PageUp, Qt::ControlModifier, 0, mid, 0, 0},
      {Qt::Key_PageDown, Qt::ControlModifier, 0, mid, 0, -1},
      {Qt::Key_Right, Qt::NoModifier, mid, 0, mid + 8, 0},
      {Qt::Key_Left, Qt::NoModifier, mid, 0, mid - 8, 0},
      {Qt::Key_Right, Qt::ControlModifier, 10, 0, 10 + clientW - 8, 0},
      {Qt::Key_Left, Qt::ControlModifier, mid, 0, 0, 0},
      {Qt::Key_Home, Qt::NoModifier, mid, mid, 0, mid},
      {Qt::Key_Home, Qt::ControlModifier, mid, mid, 0, 0},
      {Qt::Key_End, Qt::NoModifier, mid, mid, -1, mid},
      {Qt::Key_End, Qt::ControlModifier, mid, mid, -1, -1},
      {Qt::Key_Down, Qt::ShiftModifier, mid, mid, mid, mid},
  };
  for (const auto& c : cases) {
    // Both bars are set again for each row, so that no row depends on where the previous one
    // ended.
    h->setValue(c.hBefore);
    v->setValue(c.vBefore);
    PressKey(&form_, c.key, c.mods);
    EXPECT_EQ(h->value(), c.hAfter < 0 ? h->maximum() : c.hAfter) << c.key << " " << int(c.mods);
    EXPECT_EQ(v->value(), c.vAfter < 0 ? v->maximum() : c.vAfter) << c.key << " " << int(c.mods);
  }
}

// With Shift the horizontal keys turn pages instead of scrolling. Steps past the first or last
// page leave the page unchanged, and the two tool buttons end in the same page moves.
TEST_F(PreviewFormTest, ShiftKeysTurnPages) {
  service_.SetPageCount(4);
  PressKey(&form_, Qt::Key_Left, Qt::ShiftModifier);  // on page 1: nothing
  EXPECT_EQ(form_.CurrentPage(), 1);
  PressKey(&form_, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(form_.CurrentPage(), 2);
  PressKey(&form_, Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(form_.CurrentPage(), 4);
  PressKey(&form_, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(form_.CurrentPage(), 4);
  PressKey(&form_, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(form_.CurrentPage(), 3);
  PressKey(&form_, Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(form_.CurrentPage(), 1);
  form_.ToolAction("tbtNextPage")->trigger();
  EXPECT_EQ(form_.CurrentPage(), 2);
  form_.ToolAction("tbtPrevPage")->trigger();
  EXPECT_EQ(form_.CurrentPage(), 1);
}

TEST_F(PreviewFormTest, PanelDrawsThroughOnDrawInPrinterPixels) {
  int calls = 0;
  QRect window;
  // The handler must see the screen target and a canvas whose logical window is the full printer
  // page, so the same drawing code serves paper and screen. The window is copied out because the
  // painter is gone once the panel has been drawn.
  service_.OnDraw = [&](TPrintService* sender, QPainter& canvas, int page, TDrawTarget target) {
    ++calls;
    EXPECT_EQ(sender, &service_);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(target, dtScreen);
    window = canvas.window();
    // 10 points at 600 dpi are 83 printer pixels
    EXPECT_EQ(canvas.font().pixelSize(),
              PointsToPixels(canvas.font().pointSizeF() > 0 ? canvas.font().pointSizeF()
                                                            : QApplication::font().pointSizeF(),
                             600));
    canvas.fillRect(0, 0, 2480, 3508, Qt::black);  // the upper left quarter
  };
  // Grabbing the panel renders it at once, so the handler has run before the checks that follow.
  const QImage image = form_.DrawPanel()->grab().toImage();
  // At least one call, since the number of repaints is not fixed.
  EXPECT_GE(calls, 1);
  EXPECT_EQ(window, QRect(0, 0, printer_.width(), printer_.height()));
  const int w = image.width(), hgt = image.height();
  // Samples the middle of the black quarter and of the opposite one, far from the edge where
  // scaling could blend the colours.
  EXPECT_EQ(QColor(image.pixel(w / 4, hgt / 4)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(3 * w / 4, 3 * hgt / 4)), QColor(Qt::white));
}

TEST_F(PreviewFormTest, StatusPanelsFitTheirTexts) {
  service_.SetPageCount(2);
  form_.SetStatusText(4, QStringLiteral("Шрифт: Courier New, 10, Обычный"));
  EXPECT_EQ(form_.StatusPanelWidth(4), 50);  // each 50 wide at first
  form_.FitStatusPanels();
  const QFontMetrics fm(form_.StatusBar()->font());
  auto* panel = form_.StatusBar()->findChild<QLabel*>(QStringLiteral("Panel4"));
  ASSERT_TRUE(panel);
  // A fitted panel is its text width plus 10, which is why an empty one ends up 10 wide.
  EXPECT_EQ(form_.StatusPanelWidth(4), fm.horizontalAdvance(panel->text()) + 10);
  EXPECT_EQ(panel->width(), form_.StatusPanelWidth(4));
  int left = 0;  // side by side, whatever the window's width
  // Adds up the four panels before this one, with a gap of 2 after each.
  for (int i = 0; i < 4; ++i) left += form_.StatusPanelWidth(i) + 2;
  EXPECT_EQ(panel->x(), left);
  EXPECT_EQ(form_.StatusPanelWidth(1), 10);  // an empty panel: 10
}

// Alt+P prints every page without asking; Ctrl+P goes through the dialog.
TEST_F(PreviewFormTest, PrintKeys) {
  // One name per process: test runs side by side never share the file.
  const std::string pdf =
      std::string(::testing::TempDir()) + "vidette-alt-p-" + std::to_string(::getpid()) + ".pdf";
  printer_.setOutputFileName(QString::fromStdString(pdf));
  int prints = 0, draws = 0;
  service_.OnPrint = [&prints](QObject*) { ++prints; };
  service_.OnDraw = [&draws](TPrintService*, QPainter&, int, TDrawTarget target) {
    // Counts printer pages only, because the visible form may draw through the same handler for
    // the screen.
    if (target == dtPrinter) ++draws;
  };
  service_.SetPageCount(3);
  PressKey(&form_, Qt::Key_P, Qt::AltModifier);
  // OnPrint fires once per job, while OnDraw runs once for each of the three pages.
  EXPECT_EQ(prints, 1);
  EXPECT_EQ(draws, 3);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(pdf)));
  std::remove(pdf.c_str());

  bool dialog = false;
  // Registered first, because the dialog runs inside the key press below.
  testing::WhenModal([&dialog](QWidget* w) {
    dialog = true;
    static_cast<QDialog*>(w)->reject();
  });
  PressKey(&form_, Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(dialog);
  EXPECT_EQ(prints, 1);  // cancelled: no job
}

// Follows a service that creates its own window, from construction to destruction, and checks the
// order of its events.
TEST(PrintService, EventsCaptionAndOwnWindow) {
  QPrinter printer(QPrinter::HighResolution);
  MakeTestPrinter(printer);
  QStringList events, errors;
  SetMessageHandler([&errors](MessageKind, const QString& text) { errors << text; });
  {
    // The create handler is a constructor argument because one assigned afterwards would come too
    // late. It records its event before throwing, so the list shows that it ran and the errors
    // show where the exception went.
    TPrintService service(printer, nullptr, [&events](QObject*) {
      events << QStringLiteral("create");
      throw std::runtime_error("handler error");  // goes to the error box, no further
    });
    EXPECT_EQ(errors, QStringList{QStringLiteral("handler error")});
    EXPECT_EQ(service.PreviewerCaption(), QStringLiteral("Предварительный просмотр"));
    service.OnPreviewOpen = [&events](QObject*) { events << QStringLiteral("open"); };
    service.OnPreviewClose = [&events](QObject*) { events << QStringLiteral("close"); };
    service.OnDestroy = [&events](QObject*) { events << QStringLiteral("destroy"); };
    // Set while no window exists, to check that ShowPreview passes the stored count to the window
    // it creates.
    service.SetPageCount(4);
    service.ShowPreview();
    TPreviewForm* form = service.PreviewForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->PageTotal(), 4);
    service.SetPreviewerCaption(QStringLiteral("Счет"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Счет"));
    service.ShowPreview();  // attached: only brought to the front
    EXPECT_EQ(service.PreviewForm(), form);
    form->close();
    QApplication::processEvents();
    // The window is deleted on close through a deferred delete, which processEvents alone leaves
    // in the queue here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(service.PreviewForm(), nullptr);
    service.AttachPreviewForm(nullptr);  // already detached: nothing
  }
  // Checked after the inner block so that the destructor has already added its event. One "open"
  // and one "close" also prove that the second ShowPreview and the extra detach fired nothing.
  EXPECT_EQ(events, (QStringList{QStringLiteral("create"), QStringLiteral("open"),
                                 QStringLiteral("close"), QStringLiteral("destroy")}));
  // The handler writes to a local list by reference, so it is removed while that list still
  // exists.
  SetMessageHandler({});
}

// This form belongs to the fixture and survives closing, so the service has to let go of it on
// close and not on deletion.
TEST_F(PreviewFormTest, CloseDetachesFromService) {
  int closed = 0;
  service_.OnPreviewClose = [&closed](QObject*) { ++closed; };
  form_.close();
  EXPECT_EQ(service_.PreviewForm(), nullptr);
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace vidette
