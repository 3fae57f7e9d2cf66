/*
 * Runs the terminal's main window: it fits a grid of character cells to the window, shows the
 * screen model in it and passes menu, clipboard and closing actions on to the input and the
 * session. Drawing starts at the pacer, which calls draw_frame; the model draws through the
 * renderer, whose change reports become repaints of the view. Changes to the grid are made under
 * the model's screen lock. prepare has to come before any rebuild, because FormResize does nothing
 * until size_grid has run once.
 */
#include "terminal/gui/fconsol.h"

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <mutex>

#include "platform/settings_store.h"
#include "qtsupport/font_dialog.h"
#include "qtsupport/window_front.h"
#include "terminal/gui/grid_layout.h"
#include "terminal/gui/screen_view.h"
#include "terminal/gui/store_loan.h"
#include "terminal/gui/window_menu.h"
#include "terminal/gui/window_placement.h"
#include "terminal/session/close_mark.h"

namespace terminal::screen {
namespace {

// A number without a case of its own, such as 0 or -2, gives the arrow.
Qt::CursorShape qt_cursor(int shape) {
  switch (shape) {
    case -1: return Qt::BlankCursor;
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -6: return Qt::SizeBDiagCursor;
    case -7: return Qt::SizeVerCursor;
    case -8: return Qt::SizeFDiagCursor;
    case -9: return Qt::SizeHorCursor;
    case -10: return Qt::UpArrowCursor;
    case -11: return Qt::WaitCursor;
    case -12: return Qt::DragMoveCursor;
    case -13: return Qt::ForbiddenCursor;
    case -14: return Qt::SplitHCursor;
    case -15: return Qt::SplitVCursor;
    case -16: return Qt::DragCopyCursor;
    case -17: return Qt::BusyCursor;
    case -18: return Qt::ForbiddenCursor;
    case -19: return Qt::BusyCursor;
    case -20: return Qt::WhatsThisCursor;
    case -21: return Qt::PointingHandCursor;
    case -5:
    case -22: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

// The banner's lines of the maker and of the years.
constexpr char kBannerTitle[] = "Telnet for Halden";
constexpr char kBannerMaker[] = "Vestrel Systems";
constexpr char kBannerYears[] = "1996-2026";

}  // namespace

// The session pointer and the input both start on null_session_, so events that come before a real
// session need no null check.
TFConsol::TFConsol(platform::SettingsStore& store, ScreenModel& screen, QWidget* parent)
    : QMainWindow(parent),
      store_(store),
      session_(&null_session_),
      screen_(screen),
      input_(screen_, null_session_, *this),
      pacer_([this] { draw_frame(); }) {
  resize(kDesignWidth, kDesignHeight);
  ch_font_ = QFont(QStringLiteral("Courier New"), 10);
  ch_font_.setStyleHint(QFont::TypeWriter);
  ch_font_.setFixedPitch(true);
  view_ = new ScreenView(*this);
  setCentralWidget(view_);
  view_->setFocus();
  create_menu();

  hint_timer_.setInterval(500);
  hint_timer_.setSingleShot(false);
  connect(&hint_timer_, &QTimer::timeout, this, [this] { input_.hint_timer(); });

  renderer_.on_changed([this](const QRect& r) {
    // The whole screen changed (a clear): the margins beyond the cells show
    // its background and are painted again too.
    const QRect shown = r.contains(renderer_.back_buffer().rect()) ? view_->rect() : view_rect(r);
    // While draw_frame draws, changes are gathered in framed_ for a single repaint; at other times
    // update leaves them to the event loop.
    if (framing_)
      framed_ += shown;
    else
      view_->update(shown);
  });
  renderer_.set_surface_source([this] { return lent_surface(); });
  screen_.set_renderer(&renderer_);
  // No is the default button, so a stray Enter does not confirm.
  ask_ = [this](const QString& text, const QString& caption) {
    return QMessageBox::question(this, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  };
}

// The model is not owned by the window and would otherwise keep a pointer to a renderer that goes
// away with it.
TFConsol::~TFConsol() { screen_.set_renderer(nullptr); }

// Draws one paced frame in two steps: under the lock the model draws its changes and their areas
// collect in framed_, then, with the lock released, the view repaints just those areas. While the
// session holds drawing, the model is not asked to draw.
void TFConsol::draw_frame() {
  {
    std::lock_guard<ScreenLock> lock(screen_.screen_lock());
    framing_ = true;
    if (!session_->drawing_held()) screen_.EndScrOut();
    framing_ = false;
  }
  // The frame goes to the window system now rather than with the next turn
  // of the event loop: a key's echo is on the screen as soon as it is drawn.
  if (!framed_.isEmpty()) {
    view_->repaint(framed_);
    // framed_ is in the view's coordinates; settle is given the region in the window's, shifted by
    // the view's position in it.
    StoreLoan::settle(*this, framed_.translated(view_->mapTo(this, QPoint(0, 0))));
  }
  framed_ = QRegion();
}

void TFConsol::redraw_stale_screen() {
  std::lock_guard<ScreenLock> lock(screen_.screen_lock());
  if (session_->drawing_held()) return;
  // Marks all cells, not just those the model has changed. The bounds are inclusive, hence the
  // minus one.
  screen_.invalidate_rect(0, 0, screen_.screen_cols() - 1, screen_.screen_rows() - 1);
  screen_.EndScrOut();
}

// The surface asked for covers whole cells in device pixels: 80 columns of 10 pixels need a width
// of 800.
CellRenderer::Surface TFConsol::lent_surface() {
  const CellGeometry& g = renderer_.geometry();
  const QSize screen_size(renderer_.cols() * g.width, renderer_.rows() * g.height);
  return store_loan_.lend(*this, *view_, screen_size, ratio_);
}

// Turns device pixels into the view's logical ones, rounding outwards so that a partly covered
// pixel is painted too. At a ratio of 1.5, device pixels 10 to 19 start at 6 (10 / 1.5 rounded
// down) and end at 14 (20 / 1.5 rounded up), a width of 8. One is added because QRect::right is
// the last pixel inside.
QRect TFConsol::view_rect(const QRect& device) const {
  if (ratio_ == 1) return device;
  const int x0 = static_cast<int>(std::floor(device.left() / ratio_));
  const int y0 = static_cast<int>(std::floor(device.top() / ratio_));
  const int x1 = static_cast<int>(std::ceil((device.right() + 1) / ratio_));
  const int y1 = static_cast<int>(std::ceil((device.bottom() + 1) / ratio_));
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

void TFConsol::create_menu() {
  // actions_ is filled only by the last line of this method; the handlers read it when they run,
  // not when they are made.
  WindowMenuHandlers handlers;
  handlers.choose_font = [this] { ChangeFontClick(); };
  handlers.apply_window_size = [this] {
    FormResize();
    actions_.apply_window_size->setEnabled(false);
    view_->update();
  };
  handlers.set_emulation = [this](bool checked) { set_emulation(checked); };
  handlers.full_screen = [this] { set_full_screen(true); };
  handlers.exit = [this] { close(); };
  handlers.project_list = [this] { input_.pj_list(); };
  handlers.mark_area = [this] { input_.copy_buf(); };
  handlers.paste_line = [this] { paste_from(PasteSource::Clipboard); };
  actions_ = create_window_menu(*this, *view_, handlers);
}

// --- start-up ----------------------------------------------------------------

void TFConsol::prepare(const StartOptions& options) {
  // Kept for later: FormClose reads savePos, and set_emulation_item_enabled reads emulMorva.
  options_ = options;
  prepared_ = true;
  if (options.restorePos) {
    const WindowSettings s = load_window_settings(store_, placement());
    QFont font(QString::fromStdString(s.fontName), s.fontSize > 0 ? s.fontSize : 10);
    font.setStyleHint(QFont::TypeWriter);
    ch_font_ = font;
    emulation_ = s.emulation;
    actions_.emulation->setChecked(s.emulation);
    if (s.hasPlacement) apply_placement(s.placement);
  }
  actions_.emulation->setEnabled(options.emulMorva == 0);
  // Comes after the stored placement, so a configured state wins over the restored one.
  switch (options.startWindowStay) {
    case 1: showNormal(); break;
    case 2: showMaximized(); break;
    case 3: showMinimized(); break;
    default: break;
  }
  size_grid();
  // The window system applies a maximised state after this, with its own
  // resize: the grid is laid out once more for that size.
  rebuild_when_maximised_ = (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
}

// Fits columns and rows to the view's present size and gives the renderer, the model and the input
// the same grid. One lock covers all of it, so that drawing under the lock does not meet a
// renderer and a model of different sizes. FormResize already holds the lock when it calls this,
// so the lock has to be recursive.
void TFConsol::size_grid() {
  std::lock_guard<ScreenLock> lock(screen_.screen_lock());
  const GridLayout grid =
      layout_grid(ch_font_, emulation_, view_->size(), view_->devicePixelRatioF());
  ratio_ = grid.ratio;
  renderer_.reset(grid.font, grid.cell, grid.cols, grid.rows);
  screen_.resize(grid.cols, grid.rows);
  input_.set_cell_size(grid.cell.width, grid.cell.height);
  grid_ready_ = true;
}

void TFConsol::reset_screen() {
  session_->set_extended_mode(false);
  std::lock_guard<ScreenLock> lock(screen_.screen_lock());
  screen_.clear_screen(screen_.screen_rows() - 1, screen_.current_attr());
  screen_.goto_xy_cur(0, 0);
  screen_.show_cursor(2);
}

void TFConsol::show_banner(const std::string& server_text) {
  {
    std::lock_guard<ScreenLock> lock(screen_.screen_lock());
    const int cols = screen_.screen_cols(), rows = screen_.screen_rows();
    screen_.clear_screen(rows - 1, 7);
    // Centres by byte count: a text of 17 on 80 columns starts at (80 - 17) / 2 = 31. A text wider
    // than the screen starts at column 0.
    auto centred = [&](int row, const std::string& text) {
      const int n = static_cast<int>(text.size());
      screen_.put_string(std::max(0, (cols - n) / 2), row,
                         reinterpret_cast<const std::uint8_t*>(text.data()), n, 7);
    };
    centred(5, kBannerTitle);
    centred(8, kBannerMaker);
    centred(11, kBannerYears);
    const std::string connecting = "Connecting to " + server_text + "...";
    // The last row but one, which is row 23 of 25 counted from 0; a screen of one row uses row 0.
    screen_.put_string(0, std::max(0, rows - 2),
                       reinterpret_cast<const std::uint8_t*>(connecting.data()),
                       static_cast<int>(connecting.size()), 7);
    screen_.invalidate_rect(0, 0, cols - 1, rows - 1);
  }
  EndScrOut();
}

// --- the screen's size -------------------------------------------------------

void TFConsol::FormResize() {
  // Resize events can arrive before prepare has laid out a grid, and there is nothing to rebuild
  // then.
  if (!grid_ready_) return;
  {
    std::lock_guard<ScreenLock> lock(screen_.screen_lock());
    // Held over the whole rebuild, including the EndScrOut below, and cleared on the last line.
    session_->set_flush_suppressed(true);
    size_grid();
    screen_.invalidate_rect(0, 0, screen_.screen_cols() - 1, screen_.screen_rows() - 1);
  }
  EndScrOut();
  view_->update();
  // Only a session in extended mode is told, and only once the new grid is in place.
  if (session_->extended_mode()) session_->send_event(std::string("-9\x1b"));
  session_->set_flush_suppressed(false);
}

bool TFConsol::event(QEvent* event) {
  // A new native window (a frame change) or a hidden one: its store is not
  // the one the last paint found.
  if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Hide) store_loan_.forget();
  return QMainWindow::event(event);
}

void TFConsol::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (resize_on_next_geometry_) {
    resize_on_next_geometry_ = false;
    FormResize();
    return;
  }
  if (rebuild_when_maximised_) {
    // Used up by the first resize event even if the window is not maximised by then; that event is
    // then treated like one from the user.
    rebuild_when_maximised_ = false;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
      FormResize();
      return;
    }
  }
  // A size from the user only offers the rebuild.
  if (grid_ready_) actions_.apply_window_size->setEnabled(true);
}

void TFConsol::set_full_screen(bool on) {
  full_screen_ = on;
  if (on) {
    setWindowFlag(Qt::FramelessWindowHint, true);
    menuBar()->hide();
  } else {
    setWindowFlag(Qt::FramelessWindowHint, false);
    menuBar()->show();
  }
  // Changing the frame hides the window; it comes back maximised, and the
  // screen is rebuilt for the size the window system gives it.
  showMaximized();
  // Set after showMaximized, so that a resize delivered within that call does not use it up. The
  // timer drops it after a second, so that a later resize by the user is not taken for the window
  // system's.
  resize_on_next_geometry_ = true;
  QTimer::singleShot(1000, this, [this] { resize_on_next_geometry_ = false; });
  FormResize();
  actions_.apply_window_size->setEnabled(false);
}

// The layout depends on the emulation flag, so switching it needs a new grid even at the same
// window size. The grid then fits the window, and the menu's offer to rebuild is withdrawn.
void TFConsol::set_emulation(bool on) {
  actions_.emulation->setChecked(on);
  emulation_ = on;
  FormResize();
  actions_.apply_window_size->setEnabled(false);
}

void TFConsol::set_screen_font(const QFont& font) {
  ch_font_ = font;
  FormResize();
  actions_.apply_window_size->setEnabled(false);
}

void TFConsol::ChangeFontClick() {
  // Only fixed-pitch families are offered: the cell grid needs them.
  bool ok = false;
  const QFont font = qtsupport::ChooseFont(&ok, ch_font_, this, QFontDialog::MonospacedFonts);
  if (ok) set_screen_font(font);
}

void TFConsol::set_emulation_item_enabled(bool enabled) {
  // The configuration has the last word: with emulMorva other than 0 the item stays disabled,
  // whatever the caller asks.
  actions_.emulation->setEnabled(enabled && options_.emulMorva == 0);
}

void TFConsol::set_project_list_enabled(bool enabled) {
  actions_.project_list->setEnabled(enabled);
}

// --- placement ----------------------------------------------------------------

WindowPlacement TFConsol::placement() const { return placement_of(*this); }

void TFConsol::apply_placement(const WindowPlacement& p) { place_window(*this, p); }

// --- show and close ---------------------------------------------------------------

void TFConsol::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Done at every show, since the window may come back on another screen; the steps after the flag
  // run once.
  if (QScreen* on = QWidget::screen()) pacer_.set_refresh_rate(on->refreshRate());
  if (first_show_done_) return;
  first_show_done_ = true;
  // Frames follow the refresh rate of the screen the window is on.
  if (QWindow* w = windowHandle())
    connect(w, &QWindow::screenChanged, this, [this](QScreen* on) {
      if (!on) return;
      pacer_.set_refresh_rate(on->refreshRate());
      // A screen of another device pixel ratio: cells of its pixels.
      if (grid_ready_ && view_->devicePixelRatioF() != ratio_) FormResize();
    });
  if (first_show_) {
    // Moved out of the member and the member cleared, so that the start is handed to the timer
    // just once.
    auto start = std::move(first_show_);
    first_show_ = nullptr;
    // After the show has finished, so that the client area has its size.
    QTimer::singleShot(0, this, start);
  }
}

void TFConsol::closeEvent(QCloseEvent* event) {
  // The mark is tested first, so a close that carries it does not bring up the question.
  if (close_mark_ != terminal::session::kCloseWithoutAsking &&
      !ask_(QStringLiteral("Закончить работу Morvex?"), QStringLiteral("Morvex"))) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
  QCoreApplication::quit();
}

void TFConsol::FormClose() {
  // The session is told in every case, even when no settings are stored below.
  session_->window_closing();
  // A start that failed before Morva.ini was read leaves the stored window
  // as it was: its defaults are no one's choice.
  if (!prepared_ || !options_.savePos) return;
  WindowSettings s;
  s.fontName = ch_font_.family().toStdString();
  // Qt gives a point size of -1 for a font sized in pixels; 10 is stored then.
  s.fontSize = ch_font_.pointSize() > 0 ? ch_font_.pointSize() : 10;
  s.fontCharset = 204;
  s.emulation = emulation_;
  s.placement = placement();
  store_window_settings(store_, s);
}

// --- InputWindow ----------------------------------------------------------------------

void TFConsol::run_printer_selection() {
  session_->run_printer_selection();
  qtsupport::BringToFront(*this);
  session_->set_window_title();
}

void TFConsol::set_pointer_shape(int shape) { view_->setCursor(qt_cursor(shape)); }

void TFConsol::repaint_mark() {
  // The frame is painted over the drawn cells; where the back buffer is the
  // window's own store, the cells under the old frame are drawn again.
  if (renderer_.on_loan()) {
    std::lock_guard<ScreenLock> lock(screen_.screen_lock());
    screen_.invalidate_rect(0, 0, screen_.screen_cols() - 1, screen_.screen_rows() - 1);
    pacer_.changes_ready();
  }
  // Without a loan this is enough: the cells in the back buffer are still whole under the frame.
  view_->update();
}

void TFConsol::set_paste_enabled(bool enabled) { actions_.paste_line->setEnabled(enabled); }

void TFConsol::set_clipboard_text(const std::u32string& text) {
  // QString holds UTF-16, so a character above U+FFFF becomes two units here and a single one
  // again in paste_from.
  const QString copied = QString::fromUcs4(text.data(), static_cast<int>(text.size()));
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(copied);
  // On X11 a middle click pastes from the selection, so the copy goes there too.
  if (clipboard->supportsSelection()) clipboard->setText(copied, QClipboard::Selection);
}

void TFConsol::paste_from(PasteSource source) {
  const QString text = QGuiApplication::clipboard()->text(
      source == PasteSource::Selection ? QClipboard::Selection : QClipboard::Clipboard);
  // A clipboard without text never reaches the input.
  if (text.isEmpty()) return;
  const QVector<uint> units = text.toUcs4();
  input_.paste_buf(std::u32string(units.begin(), units.end()));
}

}  // namespace terminal::screen
