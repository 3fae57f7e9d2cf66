// TFConsol, the terminal's main window: the back buffer shown in the client
// area, the rebuild of the screen after a size, font or emulation change,
// full screen, the close question and the settings stored on close. Its
// parts: the menu bar (window_menu.h), the grid laid out for the screen font
// (grid_layout.h), the placement and the settings it keeps
// (window_placement.h, window_settings.h), the client area (screen_view.h)
// and the backing store lent to the renderer (store_loan.h).
// Keys, mouse, marking and pasting go through TerminalInput.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <QRegion>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "terminal/gui/frame_pacer.h"
#include "terminal/gui/store_loan.h"
#include "terminal/gui/window_actions.h"
#include "terminal/gui/window_settings.h"
#include "terminal/screen/input/terminal_input.h"
#include "terminal/screen/render/cell_renderer.h"
#include "terminal/screen/screen_model.h"

class QAction;
class QMenu;

namespace platform {
class SettingsStore;
}

namespace terminal::screen {

// What the window needs from the session beyond the input side.
class WindowSession : public InputSession {
 public:
  // Set while the window replaces the cell array: the reader then asks for
  // no drawing.
  virtual void set_flush_suppressed(bool on) = 0;
  // Nothing may be drawn now: the reader replaces cells that belong
  // together (a picture store, a cell transfer), the window rebuilds the
  // screen, or the host has frozen the display.
  virtual bool drawing_held() const = 0;
  // Ctrl+Alt+P: the printer selection (RunPrinterSelection(1, empty title)).
  virtual void run_printer_selection() = 0;
  // The title again (SetWindowTitle).
  virtual void set_window_title() = 0;
  // The window closes: the reader is asked to end.
  virtual void window_closing() = 0;
};

// The session before there is one: plain mode, nothing is sent.
class NullSession : public WindowSession {
 public:
  bool extended_mode() const override { return false; }
  void set_extended_mode(bool) override {}
  bool utf8_mode() const override { return false; }
  int mouse_report_mode() const override { return 0; }
  int default_pointer_shape() const override { return 0; }
  bool session_started() const override { return false; }
  void send_event(const std::string&) override {}
  void set_flush_suppressed(bool) override {}
  bool drawing_held() const override { return false; }
  void run_printer_selection() override {}
  void set_window_title() override {}
  void window_closing() override {}
};

class ScreenView;

class TFConsol : public QMainWindow, private InputWindow {
  Q_OBJECT

 public:
  // The start-up values of Morva.ini that the window uses.
  struct StartOptions {
    bool restorePos = true;
    bool savePos = true;
    long emulMorva = 0;        // not 0: the emulation item is disabled
    long startWindowStay = 0;  // 1 normal, 2 maximised, 3 minimised
  };

  static constexpr int kDesignWidth = 1036, kDesignHeight = 660;

  // The window draws `screen`, which must outlive it.
  TFConsol(platform::SettingsStore& store, ScreenModel& screen, QWidget* parent = nullptr);
  ~TFConsol() override;

  ScreenModel& screen() { return screen_; }
  CellRenderer& renderer() { return renderer_; }
  TerminalInput& input() { return input_; }
  ScreenView* view() const { return view_; }
  void set_session(WindowSession* session) {
    session_ = session ? session : &null_session_;
    input_.set_session(*session_);
  }
  // Runs once, on the first show (StartUp).
  void set_first_show(std::function<void()> start) { first_show_ = std::move(start); }
  // Replaces the Yes/No question box (tests answer it themselves).
  void set_question(std::function<bool(const QString& text, const QString& caption)> ask) {
    ask_ = std::move(ask);
  }

  // --- start-up steps ---------------------------------------------------
  // Placement, font and emulation from MorvaWindow (when restorePos), the
  // emulation item's state, the cell size, START_WINDOW_STAY and the cell
  // grid sized to the client area.
  void prepare(const StartOptions& options);
  // Extended mode off, the screen cleared in the current attribute, the
  // cursor at 0, 0 and shown with size 2.
  void reset_screen();
  // Clears the screen in attribute 7 and writes the connect banner.
  void show_banner(const std::string& server_text);

  // --- state read by the session ------------------------------------------
  bool emulation() const { return emulation_.load(); }
  const QFont& screen_font() const { return ch_font_; }
  // Device pixels per pixel of the window when its grid was laid out: the
  // renderer's cells, and the coordinates it reports, are device pixels.
  double device_pixel_ratio() const { return ratio_; }
  int close_mark() const { return close_mark_; }
  void set_close_mark(int mark) { close_mark_ = mark; }
  // Host commands switch these items.
  void set_emulation_item_enabled(bool enabled);
  void set_project_list_enabled(bool enabled);

  // EndScrOut on the window thread.
  void EndScrOut() { screen_.EndScrOut(); }
  // The reader's changes are ready: they are drawn with the next frame
  // (unless the session holds drawing then). Any thread.
  void screen_changes_ready() { pacer_.changes_ready(); }
  const FramePacer& frame_pacer() const { return pacer_; }
  // The frame the reader asked for, drawn now rather than with the next
  // display frame (window thread).
  void draw_pending_frame() { pacer_.draw_pending(); }

  // --- menu actions -------------------------------------------------------
  void FormResize();
  void set_full_screen(bool on);
  bool full_screen() const { return full_screen_; }
  void set_emulation(bool on);
  void set_screen_font(const QFont& font);

  // The menu items.
  const WindowActions& actions() const { return actions_; }

  // The current placement, as MorvaWindow stores it.
  WindowPlacement placement() const;
  void apply_placement(const WindowPlacement& p);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  friend class ScreenView;

  void create_menu();
  void draw_frame();
  // The window's backing store under the client area, lent to the renderer
  // as its back buffer.
  CellRenderer::Surface lent_surface();
  // A rectangle of the renderer's device pixels as the view's pixels that
  // cover it.
  QRect view_rect(const QRect& device) const;
  // The paint found the back buffer without the drawn screen: every cell
  // is drawn (unless the session holds drawing).
  void redraw_stale_screen();
  void size_grid();
  void FormClose();
  void ChangeFontClick();

  // InputWindow
  void toggle_full_screen() override { set_full_screen(!full_screen_); }
  void run_printer_selection() override;
  void set_pointer_shape(int shape) override;
  void repaint_mark() override;
  void set_paste_enabled(bool enabled) override;
  void restart_hint_timer() override { hint_timer_.start(); }
  void stop_hint_timer() override { hint_timer_.stop(); }
  void set_clipboard_text(const std::u32string& text) override;
  void paste_from(PasteSource source) override;

  platform::SettingsStore& store_;
  NullSession null_session_;
  WindowSession* session_;
  ScreenModel& screen_;
  CellRenderer renderer_;
  TerminalInput input_;
  ScreenView* view_ = nullptr;
  FramePacer pacer_;
  QTimer hint_timer_;
  QFont ch_font_;
  std::atomic<bool> emulation_{true};
  bool grid_ready_ = false;
  bool full_screen_ = false;
  bool resize_on_next_geometry_ = false;
  // Set by a start-up that restored a maximised window: the window system's
  // first resize of it rebuilds the grid.
  bool rebuild_when_maximised_ = false;
  bool first_show_done_ = false;
  int close_mark_ = 0;
  double ratio_ = 1;
  // Set while the pacer's frame is drawn: what it changed is collected in
  // framed_ and painted at once afterwards.
  bool framing_ = false;
  QRegion framed_;
  // The backing store lent to the renderer.
  StoreLoan store_loan_;
  StartOptions options_;
  WindowActions actions_;
  bool prepared_ = false;  // start-up has read Morva.ini and the stored window
  std::function<void()> first_show_;
  std::function<bool(const QString&, const QString&)> ask_;
};

}  // namespace terminal::screen
