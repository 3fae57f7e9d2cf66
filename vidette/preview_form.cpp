/*
 * Shows one page of a print service at a chosen zoom, and turns toolbar clicks, menu picks and key
 * presses into paging, scrolling, zooming or service calls. Changes of zoom, page total or window
 * size end in ApplyZoom, which gets the page size, has the layout computed and places the page and
 * its shadow in the scroll box. The scroll box keeps their unscrolled rectangles and shifts the
 * widgets as its bars move. Painting the page calls the service's OnDraw in printer pixels. The
 * service may be absent: its commands then do nothing and a default page size is used.
 */
#include "vidette/preview_form.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "vidette/toolbar_icons.h"

namespace vidette {

// ---- TDrawPanel -------------------------------------------------------------

TDrawPanel::TDrawPanel(TPreviewForm* form, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName(QStringLiteral("DrawPanel"));
  // paintEvent fills the whole widget itself, so Qt need not erase the background first, which
  // avoids flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The panel has no useful geometry until ApplyZoom places it, and ApplyZoom also shows it.
  hide();
}

void TDrawPanel::paintEvent(QPaintEvent*) {
  // Raised for the whole repaint, so that an ApplyZoom call made by the draw handler is put off
  // instead of hiding and moving this widget under an active painter.
  painting_ = true;
  QPainter painter(this);
  const DeviceCaps caps = form_->PageCaps();
  // Window and viewport together scale printer pixels to the widget, so the handler need not know
  // the zoom. With horzRes 4960 and a widget 496 pixels wide, x = 2480 lands at 248.
  painter.setWindow(0, 0, caps.horzRes, caps.vertRes);
  painter.setViewport(0, 0, width(), height());
  painter.fillRect(QRect(0, 0, caps.horzRes, caps.vertRes), Qt::white);
  // A font of n points gets the height in printer pixels it has on paper.
  QFont canvasFont = font();
  // A point size would be resolved with the widget's resolution, not the printer's, hence the
  // explicit pixel size. The panel's font must be set in points, since pointSizeF returns -1 for a
  // font set in pixels.
  canvasFont.setPixelSize(PointsToPixels(canvasFont.pointSizeF(), caps.logPixelsY));
  painter.setFont(canvasFont);
  TPrintService* service = form_->Service();
  if (service && service->OnDraw)
    TPrintService::Guarded(
        [&] { service->OnDraw(service, painter, form_->CurrentPage(), dtScreen); });
  // Back to widget pixels, so that the border keeps the same thickness at every zoom.
  painter.setWindow(rect());
  painter.setViewport(rect());
  painter.setPen(QColor(64, 64, 64));
  painter.setBrush(Qt::NoBrush);
  // drawRect with a one-pixel pen covers one pixel more than the rectangle's size; without the -1
  // the right and bottom edges would fall outside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painting_ = false;
}

// ---- TScrollBox -------------------------------------------------------------

TScrollBox::TScrollBox(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("sbxMain"));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The same step as the arrow keys in HandleKey, so the bar buttons and the keys scroll alike.
  horizontalScrollBar()->setSingleStep(TPreviewForm::kLineIncrement);
  verticalScrollBar()->setSingleStep(TPreviewForm::kLineIncrement);
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Window, QColor(128, 128, 128));
  viewport()->setPalette(pal);
  viewport()->setAutoFillBackground(true);
}

// Takes the rectangle in unscrolled content coordinates. A child placed before gets its rectangle
// replaced, so repeated layouts do not grow the list.
void TScrollBox::Place(QWidget* child, const QRect& where) {
  for (auto& place : places_)
    if (place.first == child) {
      place.second = where;
      UpdatePlaces();
      return;
    }
  places_.emplace_back(child, where);
  UpdatePlaces();
}

// Takes the full content size, not the bars' maximum; negative sizes count as 0. UpdateBars
// subtracts the visible part.
void TScrollBox::SetRanges(int horizontal, int vertical) {
  hRange_ = std::max(0, horizontal);
  vRange_ = std::max(0, vertical);
  UpdateBars();
}

// The viewport size as if no scroll bar were shown, so the layout does not depend on the bars left
// by the previous zoom.
QSize TScrollBox::ClientSize() const { return maximumViewportSize(); }

void TScrollBox::UpdateBars() {
  const QSize view = viewport()->size();
  // The maximum is the part of the content that does not fit: 1000 pixels of content in a
  // 300-pixel view scroll from 0 to 700. When all of it fits the maximum is 0 and the bar
  // disappears.
  horizontalScrollBar()->setRange(0, std::max(0, hRange_ - view.width()));
  horizontalScrollBar()->setPageStep(std::max(1, view.width()));
  verticalScrollBar()->setRange(0, std::max(0, vRange_ - view.height()));
  verticalScrollBar()->setPageStep(std::max(1, view.height()));
}

void TScrollBox::UpdatePlaces() {
  const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
  // Positions are worked out afresh from the stored rectangles, so scrolling adds up no error. The
  // QPointer turns null when a child is destroyed, and such an entry is skipped.
  for (auto& [child, where] : places_)
    if (child) child->setGeometry(where.translated(-offset));
}

// The deltas are not needed, because UpdatePlaces reads the bars' current values.
void TScrollBox::scrollContentsBy(int, int) { UpdatePlaces(); }

void TScrollBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A scroll bar that appears or vanishes changes the viewport size and leads here too, so the
  // limits are recomputed for the new view.
  UpdateBars();
  UpdatePlaces();
}

// ---- TPreviewForm -----------------------------------------------------------

namespace {

// One toolbar entry; a null name stands for a separator, and its other fields are not read.
struct ToolItem {
  const char* name;
  const char* caption;
  const char* hint;
  int image;
};

// Toolbar order from left to right. The names become object names by which BuildToolbar and the
// page controls find the actions, so a renamed entry must be renamed there as well.
const ToolItem kToolItems[] = {
    {"tbtPrint", "Печать", "Печать alt+P", 0},
    {"tbtPrintDialog", "Принтер", "Диалог печати Ctrl+P", 1},
    {"btnStyles", "Настройки", "Стили Morva Ctrl+Alt+P", 6},
    {"tbtScale", "Масштаб", "Ctrl+V", 3},
    {nullptr, nullptr, nullptr, -1},
    {"tbtPrevPage", "Назад", "Предыдущая страница Ctrl+Влево", 4},
    {"tbtNextPage", "Вперед", "Следующая страница Ctrl+Вправо", 5},
    {"btnSave", "Сохранить", "Сохранить ctrl+S", 9},
    {nullptr, nullptr, nullptr, -1},
    {"btnWord", "Экспорт", "Экспорт Ctrl+W", 8},
    {nullptr, nullptr, nullptr, -1},
    {"btnHelp", "Помощь", "Помощь", 7},
};

// Object name and caption of each zoom choice. The row number is the zoom index handed to
// ComputeZoomLayout, so the order must match what that function expects.
const char* const kZoomItems[kZoomCount][2] = {
    {"mni200", "200%"},
    {"mni150", "150%"},
    {"mni100", "100%"},
    {"mni75", "75%"},
    {"mni50", "50%"},
    {"mni25", "25%"},
    {"mni10", "10%"},
    {"mniWidth", "По ширине страницы"},
    {"mniFull", "Страница целиком"},
};

}  // namespace

TPreviewForm::TPreviewForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("PreviewForm"));
  setWindowTitle(QStringLiteral("Предварительный просмотр"));
  setWindowIcon(ToolbarIcon(6));
  setMinimumSize(164, 277);

  scrollBox_ = new TScrollBox(this);
  setCentralWidget(scrollBox_);
  shadow_ = new QWidget(scrollBox_->viewport());
  shadow_->setObjectName(QStringLiteral("pnlShadow"));
  shadow_->setAutoFillBackground(true);
  QPalette shadowPalette = shadow_->palette();
  shadowPalette.setColor(QPalette::Window, QColor(64, 64, 64));
  shadow_->setPalette(shadowPalette);
  shadow_->setEnabled(false);
  shadow_->hide();
  drawPanel_ = new TDrawPanel(this, scrollBox_->viewport());

  // The menu comes first because BuildToolbar attaches it to the scale button. SetPageTotal comes
  // after all three builders, since it uses the page actions, the status bar and the scroll box.
  BuildZoomMenu();
  BuildToolbar();
  BuildStatusBar();
  resize(800, 553);
  SetPageTotal(1);
  // Filtering at the application lets the window see key presses before whichever child has the
  // focus.
  qApp->installEventFilter(this);
}

TPreviewForm::~TPreviewForm() {
  qApp->removeEventFilter(this);
  // The QPointer is null if the service was destroyed first; otherwise the service is told to drop
  // the form.
  if (service_) service_->AttachPreviewForm(nullptr);
}

void TPreviewForm::BuildZoomMenu() {
  zoomMenu_ = new QMenu(this);
  zoomMenu_->setObjectName(QStringLiteral("pmnScale"));
  auto* group = new QActionGroup(zoomMenu_);
  group->setExclusive(true);
  for (int i = 0; i < kZoomCount; ++i) {
    QAction* item = zoomMenu_->addAction(QString::fromUtf8(kZoomItems[i][1]));
    item->setObjectName(QString::fromLatin1(kZoomItems[i][0]));
    item->setCheckable(true);
    item->setData(i);  // the zoom index
    group->addAction(item);
    connect(item, &QAction::triggered, this, [this, item] {
      // Picking the item already checked still gets here and lays the page out again, while
      // SetZoom returns early for the current index.
      item->setChecked(true);
      zoomIndex_ = item->data().toInt();
      ApplyZoom();
    });
    zoomItems_[i] = item;
  }
  zoomItems_[zoomIndex_]->setChecked(true);
}

void TPreviewForm::BuildToolbar() {
  auto* bar = addToolBar(QStringLiteral("tbrMain"));
  bar->setObjectName(QStringLiteral("tbrMain"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(32, 32));
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // Otherwise a right click would open the main window's own menu, from which the toolbar can be
  // hidden.
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  for (const ToolItem& item : kToolItems) {
    if (!item.name) {
      bar->addSeparator();
      continue;
    }
    QAction* action = bar->addAction(ToolbarIcon(item.image), QString::fromUtf8(item.caption));
    action->setObjectName(QString::fromLatin1(item.name));
    action->setToolTip(QString::fromUtf8(item.hint));
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    button->setMinimumSize(62, 52);
    // A click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    if (qstrcmp(item.name, "tbtScale") == 0) {
      action->setMenu(zoomMenu_);
      // With an instant popup the press opens the menu and the action itself is not triggered,
      // which is why tbtScale has no connection below.
      button->setPopupMode(QToolButton::InstantPopup);
      scaleButton_ = button;
    }
  }
  connect(ToolAction("tbtPrint"), &QAction::triggered, this, &TPreviewForm::PrintAllClick);
  connect(ToolAction("tbtPrintDialog"), &QAction::triggered, this, &TPreviewForm::PrintDialogClick);
  connect(ToolAction("btnStyles"), &QAction::triggered, this,
          [this] { FireServiceEvent(&TPrintService::OnPrintStyle); });
  connect(ToolAction("tbtPrevPage"), &QAction::triggered, this,
          [this] { GoToPage(currentPage_ - 1); });
  connect(ToolAction("tbtNextPage"), &QAction::triggered, this,
          [this] { GoToPage(currentPage_ + 1); });
  connect(ToolAction("btnSave"), &QAction::triggered, this,
          [this] { FireServiceEvent(&TPrintService::Onsave); });
  connect(ToolAction("btnWord"), &QAction::triggered, this,
          [this] { FireServiceEvent(&TPrintService::OnWord); });
  connect(ToolAction("btnHelp"), &QAction::triggered, this,
          [this] { FireServiceEvent(&TPrintService::OnHelp); });
}

void TPreviewForm::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("stbMain"));
  bar->setSizeGripEnabled(false);
  // The panels stand side by side at their own widths; what no longer fits
  // is cut at the right edge of the window.
  panelRow_ = new QWidget(bar);
  // An ignored width keeps wide panels from forcing a larger minimum width on the window.
  panelRow_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  bar->addWidget(panelRow_, 1);
  for (int i = 0; i < kStatusPanels; ++i) {
    auto* panel = new QLabel(panelRow_);
    panel->setObjectName(QStringLiteral("Panel%1").arg(i));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setIndent(3);
    panels_[i] = panel;
    panelWidths_[i] = 50;
  }
  panels_[0]->setText(QStringLiteral("стр. 1 из 1"));
  panelRow_->setFixedHeight(panels_[0]->sizeHint().height());
  PlaceStatusPanels();
}

void TPreviewForm::PlaceStatusPanels() {
  int left = 0;
  for (int i = 0; i < kStatusPanels; ++i) {
    panels_[i]->setGeometry(left, 0, panelWidths_[i], panelRow_->height());
    // Two pixels separate the panels: at the initial width of 50 they start at 0, 52, 104 and so
    // on.
    left += panelWidths_[i] + 2;
  }
}

int TPreviewForm::StatusPanelWidth(int panel) const {
  return panel >= 0 && panel < kStatusPanels ? panelWidths_[panel] : 0;
}

// Searches the whole window by object name, so the zoom items can be found as well. An unknown
// name gives null, and the callers here use the result unchecked.
QAction* TPreviewForm::ToolAction(const char* objectName) const {
  return findChild<QAction*>(QString::fromLatin1(objectName));
}

// QMainWindow::statusBar is not const because it creates a missing bar; BuildStatusBar has already
// made this one.
QStatusBar* TPreviewForm::StatusBar() const { return const_cast<TPreviewForm*>(this)->statusBar(); }

DeviceCaps TPreviewForm::PageCaps() const {
  if (service_) return service_->PrinterCaps();
  // At 96 dots per inch, 210 mm / 25.4 * 96 = 793.7, rounded to 794, and 297 mm gives 1123. The
  // constructor's first layout uses these values, as no service is set yet.
  return {794, 1123, 210, 297, 96, 96};  // A4 on the screen
}

// A panel number out of range is ignored. The width stays until FitStatusPanels is called, and
// text in panel 0 lasts only until the next UpdatePageControls.
void TPreviewForm::SetStatusText(int panel, const QString& text) {
  if (panel >= 0 && panel < kStatusPanels) panels_[panel]->setText(text);
}

QString TPreviewForm::StatusText(int panel) const {
  return panel >= 0 && panel < kStatusPanels ? panels_[panel]->text() : QString();
}

void TPreviewForm::FitStatusPanels() {
  const QFontMetrics fm(StatusBar()->font());
  for (int i = 0; i < kStatusPanels; ++i)
    panelWidths_[i] = fm.horizontalAdvance(panels_[i]->text()) + 10;
  PlaceStatusPanels();
}

void TPreviewForm::SetZoom(int index) {
  if (index == zoomIndex_ || index < 0 || index >= kZoomCount) return;
  zoomIndex_ = index;
  // setChecked does not emit triggered, so the menu handler does not run and ApplyZoom has to be
  // called here.
  zoomItems_[index]->setChecked(true);
  ApplyZoom();
}

void TPreviewForm::UpdatePageControls() {
  ToolAction("tbtPrevPage")->setEnabled(currentPage_ > 1);
  ToolAction("tbtNextPage")->setEnabled(currentPage_ < pageTotal_);
  panels_[0]->setText(QStringLiteral("Стр. %1 из %2").arg(currentPage_).arg(pageTotal_));
}

void TPreviewForm::SetPageTotal(int total) {
  if (total < 1) total = 1;
  const int before = pageTotal_;
  pageTotal_ = total;
  // The new total must be stored first because GoToPage clamps against it: on page 5 with a new
  // total of 3, the form moves to page 3.
  if (currentPage_ > total) GoToPage(total);
  const bool several = total > 1;
  QStatusBar* bar = StatusBar();
  // isHidden tells whether the bar itself was hidden; isVisible would also be false while the
  // whole window is not shown yet.
  const bool barShown = !bar->isHidden();
  if (!isMaximized() && !isFullScreen() && before > 0) {
    const int barHeight = bar->sizeHint().height();
    // The window grows or shrinks by the height of the bar, so the page area keeps its size. This
    // happens only when the bar changes state, and not for a maximized or full-screen window.
    if (several && !barShown) resize(width(), height() + barHeight);
    if (!several && barShown) resize(width(), height() - barHeight);
  }
  ToolAction("tbtPrevPage")->setVisible(several);
  ToolAction("tbtNextPage")->setVisible(several);
  bar->setVisible(several);
  UpdatePageControls();
  ApplyZoom();
}

void TPreviewForm::GoToPage(int page) {
  // Any number is accepted and brought into 1..pageTotal_, so callers may pass currentPage_ - 1 or
  // + 1 without checking.
  page = std::max(1, std::min(page, pageTotal_));
  if (pageTotal_ == 1) {
    ToolAction("tbtPrevPage")->setEnabled(false);
    ToolAction("tbtNextPage")->setEnabled(false);
  }
  // Staying on the same page keeps the scroll position and asks for no repaint.
  if (page == currentPage_) return;
  currentPage_ = page;
  UpdatePageControls();
  ScrollTo(Qt::Horizontal, 0);
  ScrollTo(Qt::Vertical, 0);
  // The repaint reads CurrentPage, so the page number must be set before it runs.
  drawPanel_->update();
}

void TPreviewForm::ApplyZoom() {
  if (drawPanel_->painting()) {
    // Asked from inside a repaint (the draw handler paginated again): lay
    // out once the repaint is over.
    if (!zoomQueued_) {
      zoomQueued_ = true;
      QTimer::singleShot(0, this, [this] {
        zoomQueued_ = false;
        ApplyZoom();
      });
    }
    return;
  }
  // Both widgets stay hidden while ranges, scroll position and geometry change, so no
  // half-finished layout is painted.
  shadow_->hide();
  drawPanel_->hide();
  const QSize client = scrollBox_->ClientSize();
  const ScrollBoxSize box{scrollBox_->width(), client.width(), client.height(),
                          style()->pixelMetric(QStyle::PM_ScrollBarExtent)};
  const ZoomLayout z = ComputeZoomLayout(zoomIndex_, PageCaps(), box);
  scrollBox_->SetRanges(z.hRange, z.vRange);
  // Each layout starts at the top left corner, so a zoom change or a window resize loses the
  // scroll position.
  ScrollTo(Qt::Horizontal, 0);
  ScrollTo(Qt::Vertical, 0);
  const QRect page(z.left, z.top, z.width, z.height);
  scrollBox_->Place(drawPanel_, page);
  // The shadow has the size of the page, moved 4 pixels right and down; stacked under the page, it
  // shows only as a strip along two edges.
  scrollBox_->Place(shadow_, page.translated(4, 4));
  drawPanel_->show();
  shadow_->show();
  shadow_->stackUnder(drawPanel_);
}

void TPreviewForm::RedrawPage() {
  drawPanel_->hide();
  drawPanel_->show();
  drawPanel_->update();
}

// Takes a pointer to the service's handler member, so one function serves all the notify events.
// Without a service or a set handler nothing happens; otherwise the handler receives this form.
void TPreviewForm::FireServiceEvent(TPrintService::NotifyEvent TPrintService::*event) {
  if (!service_) return;
  const TPrintService::NotifyEvent& handler = (*service_).*event;
  if (handler) TPrintService::Guarded([&] { handler(this); });
}

void TPreviewForm::PrintAllClick() {
  if (service_) TPrintService::Guarded([this] { service_->PrintAll(); });
}

void TPreviewForm::PrintDialogClick() {
  if (service_) TPrintService::Guarded([this] { service_->PrintWithDialog(); });
}

void TPreviewForm::ScrollTo(Qt::Orientation orientation, int position) {
  QScrollBar* bar = orientation == Qt::Horizontal ? scrollBox_->horizontalScrollBar()
                                                  : scrollBox_->verticalScrollBar();
  bar->setValue(position);
}

void TPreviewForm::ScrollBy(Qt::Orientation orientation, int delta) {
  QScrollBar* bar = orientation == Qt::Horizontal ? scrollBox_->horizontalScrollBar()
                                                  : scrollBox_->verticalScrollBar();
  // The scroll bar cuts the value to its own range, so steps past either end stop there.
  bar->setValue(bar->value() + delta);
}

// The result decides whether eventFilter swallows the key: true means it is used up, even if no
// service was there to act on it.
bool TPreviewForm::HandleKey(int key, Qt::KeyboardModifiers mods) {
  const bool ctrl = mods & Qt::ControlModifier;
  const bool alt = mods & Qt::AltModifier;
  const bool shift = mods & Qt::ShiftModifier;
  const QSize client = scrollBox_->viewport()->size();
  // A page step leaves one line increment of the old view visible: a view 500 pixels high moves by
  // 492.
  const int pageDown = client.height() - kLineIncrement;
  const int pageRight = client.width() - kLineIncrement;
  switch (key) {
    case Qt::Key_W:
      if (!ctrl || alt) return false;
      FireServiceEvent(&TPrintService::OnWord);
      return true;
    case Qt::Key_S:
      if (!ctrl || alt) return false;
      FireServiceEvent(&TPrintService::Onsave);
      return true;
    case Qt::Key_V:
      if (!ctrl || alt) return false;
      zoomMenu_->popup(scaleButton_->mapToGlobal(scaleButton_->rect().bottomLeft()));
      return true;
    case Qt::Key_P:
      if (alt && !ctrl)
        PrintAllClick();
      else if (ctrl && !alt)
        PrintDialogClick();
      else if (ctrl && alt)
        FireServiceEvent(&TPrintService::OnPrintStyle);
      else
        return false;
      return true;
    case Qt::Key_F1: FireServiceEvent(&TPrintService::OnHelp); return true;
    case Qt::Key_PageUp:
      if (shift) return false;
      if (ctrl)
        ScrollTo(Qt::Vertical, 0);
      else
        ScrollBy(Qt::Vertical, -pageDown);
      return true;
    case Qt::Key_PageDown:
      if (shift) return false;
      if (ctrl)
        ScrollTo(Qt::Vertical, scrollBox_->vRange());
      else
        ScrollBy(Qt::Vertical, pageDown);
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (shift) return false;
      ScrollBy(Qt::Vertical, key == Qt::Key_Up ? -kLineIncrement : kLineIncrement);
      return true;
    case Qt::Key_Home:
      if (shift) {
        GoToPage(1);
      } else {
        ScrollTo(Qt::Horizontal, 0);
        if (ctrl) ScrollTo(Qt::Vertical, 0);
      }
      return true;
    case Qt::Key_End:
      if (shift) {
        GoToPage(pageTotal_);
      } else {
        // The full range lies beyond the bar's maximum and is cut to it, which gives the last
        // reachable position. Ctrl+Page Down relies on the same cut.
        ScrollTo(Qt::Horizontal, scrollBox_->hRange());
        if (ctrl) ScrollTo(Qt::Vertical, scrollBox_->vRange());
      }
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const bool left = key == Qt::Key_Left;
      if (shift) {
        if (left && currentPage_ > 1) GoToPage(currentPage_ - 1);
        if (!left && currentPage_ < pageTotal_) GoToPage(currentPage_ + 1);
      } else {
        // Ctrl moves by nearly a full view width, while the plain key moves by one line increment.
        const int step = ctrl ? pageRight : kLineIncrement;
        ScrollBy(Qt::Horizontal, left ? -step : step);
      }
      return true;
    }
    default: return false;
  }
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the events of the whole application, including objects that are not widgets,
  // so the type is checked before the cast. Popup menus and other top-level windows are their own
  // window() and keep their keys.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (HandleKey(key->key(), key->modifiers())) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TPreviewForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The layout depends on the room in the scroll box, so it is computed again for the new size.
  ApplyZoom();
}

void TPreviewForm::closeEvent(QCloseEvent* event) {
  // Closing does not by itself destroy the form, so the service is detached here as well as in the
  // destructor.
  if (service_) service_->AttachPreviewForm(nullptr);
  QMainWindow::closeEvent(event);
}

}  // namespace vidette
