// The terminal window under Qt's offscreen platform: keys, mouse, wheel,
// marking and pasting as the bytes that reach a scriptable test host; the
// menu; the screen's rebuild; the close question; the settings it stores.
#include "terminal/gui/fconsol.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <atomic>
#include <thread>

#include "platform/settings_store.h"
#include "qtsupport/qt_translations.h"
#include "terminal/gui/screen_view.h"
#include "terminal/session/close_mark.h"
#include "tests/qt_app.h"
#include "tests/temp_dir.h"
#include "tools/testhost/test_host.h"

namespace terminal::screen {
namespace {

// A session whose events go out on a TCP connection to a test host, as
// they leave the terminal.
class HostSession : public WindowSession {
 public:
  // Connects at once over loopback, so the test's listener must already be running and its port
  // known. The checks are EXPECT rather than ASSERT because ASSERT returns from the function,
  // which a constructor doesn't allow.
  explicit HostSession(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  ~HostSession() override { ::close(fd_); }

  // The tests flip these in the middle of a run to change how the input side encodes the next key
  // or click. They start in extended mode, without utf8, and with the session started.
  std::atomic<bool> extended{true}, utf8{false}, started{true};
  std::atomic<int> report_mode{0}, flush_suppressed_calls{0}, printer_selections{0};
  bool closing = false;

  bool extended_mode() const override { return extended; }
  void set_extended_mode(bool on) override { extended = on; }
  bool utf8_mode() const override { return utf8; }
  int mouse_report_mode() const override { return report_mode; }
  int default_pointer_shape() const override { return 0; }
  bool session_started() const override { return started; }
  // The blocking socket must take the whole message in one call; a short count fails the test
  // instead of losing bytes. A window call that sends has handed its bytes over by the time it
  // returns.
  void send_event(const std::string& bytes) override {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  void set_flush_suppressed(bool) override { ++flush_suppressed_calls; }
  // Drawing is never held, so EndScrOut and the pacer's frames take effect without a test having
  // to release anything.
  bool drawing_held() const override { return false; }
  void run_printer_selection() override { ++printer_selections; }
  void set_window_title() override {}
  void window_closing() override { closing = true; }

 private:
  int fd_ = -1;
};

// Fixture that joins a real window to a test host. Members are destroyed in reverse order, so the
// model and the store, declared before the window, outlive it as TFConsol requires. Likewise peer_
// and done_ outlive the host, whose thread uses both.
class WindowTest : public ::testing::Test {
 protected:
  WindowTest()
      : host([this](testhost::Peer& peer, int) {
          // Published from the host's thread and read by the test's, hence the atomic. The handler
          // then only idles until done_, because its return would end the connection and the peer
          // with it.
          peer_ = &peer;
          // The test reads; the connection stays until the test ends.
          while (!done_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }) {
    // The application object has to exist before any widget is made, so this comes before the
    // window.
    tests::QtApp();
    ::setenv("VESTREL_REGISTRY", dir.File("registry.sqlite").c_str(), 1);
    store = std::make_unique<platform::SettingsStore>(dir.File("registry.sqlite"));
    window = std::make_unique<TFConsol>(*store, model);
    session = std::make_unique<HostSession>(host.port());
    EXPECT_TRUE(host.WaitConnections(1));
    // An accepted connection doesn't mean the handler has run yet. This waits until it has stored
    // its peer, at most 6000 times 5 ms, or 30 seconds, with Qt events still being processed.
    for (int i = 0; i < 6000 && !peer_.load(); ++i) QTest::qWait(5);
    EXPECT_TRUE(peer_.load());
    window->set_session(session.get());
    // Records each question as "caption: text" and replies with `answer`, so no modal box can
    // block a test. A test that doesn't set `answer` replies No.
    window->set_question([this](const QString& text, const QString& caption) {
      questions.push_back(caption + ": " + text);
      return answer;
    });
    window->show();
    // Default options restore and save the placement. Start-up must send the host nothing, since a
    // test's first SentSoFar expects only the bytes that test caused.
    window->prepare({});
    QApplication::processEvents();
  }
  ~WindowTest() override {
    // The order matters: the mark keeps the close question away, the window goes while the session
    // it points to is still alive, and done_ then releases the host's handler before the listener
    // is destroyed.
    window->set_close_mark(terminal::session::kCloseWithoutAsking);
    window.reset();
    done_ = true;
  }

  ScreenView* view() { return window->view(); }
  // Sends a marker key and returns what came before it.
  std::string SentSoFar() {
    // TCP keeps the order, so once the marker has arrived, all that was sent before it has arrived
    // too. That is what lets an empty result prove that nothing was sent, without waiting for a
    // timeout.
    const std::string marker =
        "\x1b"
        "#end#";
    session->send_event(marker);
    testhost::Peer* peer = peer_.load();
    if (!peer || !peer->Expect(marker, std::chrono::seconds(30))) {
      ADD_FAILURE() << "the host did not receive the marker";
      return "<nothing>";
    }
    std::string all = peer->received();
    // received() grows over the whole test and consumed_ is where the last call stopped. Example:
    // after "13\x1b" the first call finds 9 bytes, drops the 6 of the marker and returns 3;
    // consumed_ becomes 9, and the next call starts there.
    all = all.substr(consumed_, all.size() - consumed_ - marker.size());
    consumed_ = peer->received().size();
    return all;
  }
  // Hands press and release straight to the view, so the menu's shortcuts aren't consulted and the
  // key reaches the input side. sendEvent is synchronous: the bytes are on their way when this
  // returns. Both events carry the same modifiers and text.
  void Key(int key, Qt::KeyboardModifiers mods, const QString& text, quint32 scan = 0) {
    QKeyEvent press(QEvent::KeyPress, key, mods, scan, 0, 0, text);
    QApplication::sendEvent(view(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, scan, 0, 0, text);
    QApplication::sendEvent(view(), &release);
  }
  // Writes cells of the model at column x, row y in attribute 7. Tests that compare pixels call
  // EndScrOut afterwards to have the cells drawn.
  void Put(int x, int y, const std::string& text) {
    ScreenModel& s = window->screen();
    s.put_string(x, y, reinterpret_cast<const std::uint8_t*>(text.data()),
                 static_cast<int>(text.size()), 7);
  }

  // Set by the host's connection thread, which lives until the host does.
  std::atomic<testhost::Peer*> peer_{nullptr};
  std::atomic<bool> done_{false};
  tests::TempDir dir;
  testhost::Listener host;
  std::unique_ptr<platform::SettingsStore> store;
  // Starts as a single cell; prepare() gives it the grid that fits the client area. Sizes are
  // therefore read from the model, not assumed.
  ScreenModel model{1, 1};
  std::unique_ptr<TFConsol> window;
  std::unique_ptr<HostSession> session;
  std::vector<QString> questions;
  bool answer = false;

 private:
  std::size_t consumed_ = 0;
};

TEST_F(WindowTest, MenuItemsAndTheirStates) {
  const QList<QAction*> menus = window->menuBar()->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), QStringLiteral("Настройка"));
  EXPECT_EQ(menus[1]->text(), QStringLiteral("Сервис"));
  QStringList settings, service;
  for (QAction* a : menus[0]->menu()->actions()) settings << (a->isSeparator() ? "-" : a->text());
  for (QAction* a : menus[1]->menu()->actions()) service << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(settings, (QStringList{"Шрифт", "Применить новый размер окна", "Эмулировать Morva 3.14",
                                   "Развернуть на весь экран (Ctrl+Alt+Enter)", "-", "Выход"}));
  EXPECT_EQ(service, (QStringList{"Список проектов", "-", "Пометить и запомнить область в буфер",
                                  "Вставить строку из буфера"}));
  // Both items start disabled: the first waits for a resize that leaves the grid behind, the
  // second for a host command.
  EXPECT_FALSE(window->actions().apply_window_size->isEnabled());
  EXPECT_FALSE(window->actions().project_list->isEnabled());
  EXPECT_TRUE(window->actions().emulation->isChecked());
  EXPECT_EQ(window->actions().mark_area->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
  EXPECT_EQ(window->actions().paste_line->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V));
}

// In extended mode a key leaves as a number and ESC, or as "+", its text and ESC; in plain mode it
// leaves as raw bytes, or not at all, as Tab does. The table also fixes that Ctrl with a Cyrillic
// letter acts like the Latin letter on the same key (Ф and A both give 1), and that я is the byte
// EF without utf8 but D1 8F with it.
TEST_F(WindowTest, KeysReachTheHostAsTheirMessages) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    bool extended, utf8;
    std::string sent;
  } cases[] = {
      {Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, "", true, false, "108\x1b"},
      {Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier, "", true, false, "78\x1b"},
      {Qt::Key_F1, Qt::NoModifier, "", true, false, "88\x1b"},
      {Qt::Key_F12, Qt::AltModifier, "", true, false, "129\x1b"},
      {Qt::Key_Return, Qt::NoModifier, "\r", true, false, "13\x1b"},
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", true, false, "-1\x1b"},
      {Qt::Key_Tab, Qt::NoModifier, "\t", true, false, "9\x1b"},
      {Qt::Key_Backtab, Qt::ShiftModifier, "", true, false, "142\x1b"},
      {Qt::Key_Delete, Qt::NoModifier, "\x7f", true, false, "76\x1b"},
      {Qt::Key_Period, Qt::KeypadModifier, ".", true, false, "+.\x1b"},
      {Qt::Key_A, Qt::ControlModifier, "\x01", true, false, "1\x1b"},
      {0x424 /* Ф */, Qt::ControlModifier, QStringLiteral("ф"), true, false, "1\x1b"},
      {Qt::Key_X, Qt::AltModifier, "x", true, false, "49\x1b"},
      {Qt::Key_W, Qt::AltModifier, "w", true, false, ""},
      {0x42F /* Я */, Qt::NoModifier, QStringLiteral("я"), true, false, "+\xEF\x1b"},
      {0x42F, Qt::NoModifier, QStringLiteral("я"), true, true, "+\xD1\x8F\x1b"},
      {Qt::Key_B, Qt::NoModifier, "b", true, false, "+b\x1b"},
      {0x401 /* Ё */, Qt::ShiftModifier, QStringLiteral("Ё"), false, false, "\xF0"},
      {Qt::Key_Up, Qt::NoModifier, "", false, false, "\x1b[A"},
      {Qt::Key_Delete, Qt::NoModifier, "\x7f", false, false, "\x7f"},
      {Qt::Key_C, Qt::ControlModifier, "\x03", false, false, "\x03"},
      {Qt::Key_Tab, Qt::NoModifier, "\t", false, false, ""},
      {Qt::Key_Backtab, Qt::ShiftModifier, "", false, false, ""},
      {Qt::Key_Return, Qt::NoModifier, "\r", false, false, "\r"},
  };
  // One window serves all cases, so both modes are set anew each time, and reading after each key
  // keeps stray bytes from being blamed on the next case.
  for (const Case& c : cases) {
    session->extended = c.extended;
    session->utf8 = c.utf8;
    Key(c.key, c.mods, c.text);
    EXPECT_EQ(SentSoFar(), c.sent) << "key " << std::hex << c.key << " " << c.text.toStdString();
  }
}

TEST_F(WindowTest, CtrlAltShiftSwitchesTheMode) {
  // The modifiers of the first press lack Shift and those of the second include it, since either
  // may be reported for the Shift key itself. Key also sends a release; if that switched too, the
  // mode would be back where it began.
  Key(Qt::Key_Shift, Qt::ControlModifier | Qt::AltModifier, "");
  EXPECT_FALSE(session->extended);
  Key(Qt::Key_Shift, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, "");
  EXPECT_TRUE(session->extended);
  EXPECT_EQ(SentSoFar(), "");
}

TEST_F(WindowTest, MouseAndWheel) {
  // Round numbers make the cell easy to follow: x 35 / 10 is 3 and y 47 / 20 is 2, and the message
  // counts from 1, giving column 4, row 3.
  window->input().set_cell_size(10, 20);
  QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, QPoint(35, 47));
  QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, QPoint(35, 47));
  EXPECT_EQ(SentSoFar(), "-11#1#4#3\x1b");
  // With reporting on, the release is sent as well, with 0 in place of the press's 1. Before this,
  // the same click produced only the press.
  session->report_mode = 1;
  QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, QPoint(35, 47));
  QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, QPoint(35, 47));
  EXPECT_EQ(SentSoFar(), "-11#1#4#3\x1b-11#0#4#3\x1b");
  // One unit of 120 is a full notch. Four notches upwards give two messages, so it takes two
  // notches to make one.
  for (int i = 0; i < 4; ++i) {
    QWheelEvent wheel(QPointF(5, 5), view()->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view(), &wheel);
  }
  EXPECT_EQ(SentSoFar(),
            "100\x1b"
            "100\x1b");
  // A fine wheel: 30 units at a time make a notch every four events.
  for (int i = 0; i < 8; ++i) {
    // Eight events of -30 add up to -240, two notches, and so one message for the other direction.
    // The parts must be summed: rounding each event by itself would give nothing.
    QWheelEvent wheel(QPointF(5, 5), view()->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -30),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view(), &wheel);
  }
  EXPECT_EQ(SentSoFar(), "101\x1b");
}

TEST_F(WindowTest, MarkAndCopyABlock) {
  const CellGeometry g = window->renderer().geometry();
  Put(0, 1, "..xxx...");
  Put(0, 2, "..yyy...");
  // Sent to the window through QTest, which tries shortcuts first, because mark mode starts from
  // the menu item's Ctrl+Alt+C.
  QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
  ASSERT_TRUE(window->input().mark_mode());
  EXPECT_FALSE(window->actions().paste_line->isEnabled());
  // One pixel inside the cell's top-left corner, so the point can't fall into a neighbouring cell.
  auto at = [&](int col, int row) { return QPoint(col * g.width + 1, row * g.height + 1); };
  QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, at(2, 1));
  QTest::mouseMove(view(), at(5, 3));
  // Sent by hand so that the move is certain to carry the held left button, which makes it a drag.
  QMouseEvent move(QEvent::MouseMove, at(5, 3), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view(), &move);
  QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, at(5, 3));
  Key(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_FALSE(window->input().mark_mode());
  EXPECT_TRUE(window->actions().paste_line->isEnabled());
  // The drag from cell 2, 1 to cell 5, 3 copies columns 2 to 4 of rows 1 and 2: the end cell lies
  // outside the block. Rows are joined by a line feed.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("xxx\nyyy"));
  // Neither the drag nor the Enter that ends marking may reach the host, although the session is
  // in extended mode.
  EXPECT_EQ(SentSoFar(), "");
}

TEST_F(WindowTest, PasteSendsTheClipboardText) {
  // The carriage return shows the difference between the modes: without utf8 it becomes the Enter
  // key's 13 alone, with utf8 it is sent as text first and then as 13.
  QApplication::clipboard()->setText(QStringLiteral("a\rb"));
  window->actions().paste_line->trigger();
  EXPECT_EQ(SentSoFar(),
            "+a\x1b"
            "13\x1b"
            "+b\x1b");
  session->utf8 = true;
  window->actions().paste_line->trigger();
  EXPECT_EQ(SentSoFar(),
            "+a\x1b"
            "+\r\x1b"
            "13\x1b"
            "+b\x1b");
}

TEST_F(WindowTest, ProjectListItemSends141) {
  // The item starts disabled, so it is switched on first, the way a host command does it.
  window->set_project_list_enabled(true);
  window->actions().project_list->trigger();
  EXPECT_EQ(SentSoFar(), "141\x1b");
}

TEST_F(WindowTest, UserResizeOnlyOffersTheRebuild) {
  const int cols = window->screen().screen_cols(), rows = window->screen().screen_rows();
  Put(0, 0, "keep");
  // A resize alone must leave the cell array as it is and tell the host nothing; it only enables
  // the menu item. The host goes on writing to the old grid until the user asks for the new one.
  window->resize(window->width() - 300, window->height() - 200);
  QApplication::processEvents();
  EXPECT_TRUE(window->actions().apply_window_size->isEnabled());
  EXPECT_EQ(window->screen().screen_cols(), cols);
  EXPECT_EQ(window->screen().screen_rows(), rows);
  EXPECT_EQ(SentSoFar(), "");

  // Now the grid is laid out again for the smaller client area, and -9 tells the host so. The item
  // is disabled again because grid and window agree.
  window->actions().apply_window_size->trigger();
  EXPECT_FALSE(window->actions().apply_window_size->isEnabled());
  EXPECT_LT(window->screen().screen_cols(), cols);
  EXPECT_LT(window->screen().screen_rows(), rows);
  EXPECT_EQ(window->screen().row_text(0, 0, 4), "keep");  // the top-left block stays
  EXPECT_EQ(SentSoFar(), "-9\x1b");
  // The size message belongs to extended mode: in plain mode the same rebuild sends nothing.
  session->extended = false;
  window->FormResize();
  EXPECT_EQ(SentSoFar(), "");
}

// The font command opens on the screen font as drawn (the stored face may
// be an alias), offers only fixed-pitch families, and OK without a change
// keeps the font.
TEST_F(WindowTest, TheFontDialogOpensOnTheScreenFont) {
  // In Russian, as the terminal shows it: the dialog then names the styles
  // differently from the font database.
  ASSERT_TRUE(qtsupport::InstallQtTranslations());
  window->set_screen_font(QFont("Courier New", 12));
  // The family that Qt really draws with, which may differ from the one asked for if that isn't
  // installed. The dialog is compared with this name.
  const QString drawn = QFontInfo(window->screen_font()).family();
  QString selected;
  bool monospacedOnly = false;
  QTimer answer;
  // The font command blocks in the dialog's own event loop, so the answer has to come from a timer
  // running inside it. It polls until the dialog is the active modal widget, notes what it shows
  // and accepts; later ticks find no dialog and do nothing.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    selected = dialog->currentFont().family();
    monospacedOnly = dialog->testOption(QFontDialog::MonospacedFonts);
    dialog->accept();
  });
  // Must be started before the trigger below, which doesn't return until the dialog has been
  // accepted.
  answer.start(10);
  window->actions().font->trigger();
  EXPECT_EQ(selected, drawn);
  EXPECT_TRUE(monospacedOnly);
  EXPECT_EQ(QFontInfo(window->screen_font()).family(), drawn);
  EXPECT_EQ(window->screen_font().pointSize(), 12);
  EXPECT_TRUE(QFontInfo(window->screen_font()).fixedPitch());
  EXPECT_FALSE(QFontInfo(window->screen_font()).bold());
  EXPECT_FALSE(QFontInfo(window->screen_font()).italic());
}

// The window shows the drawn screen whatever happens to its size: smaller
// than the screen (the screen keeps an image of its own), larger, and back.
TEST_F(WindowTest, TheWindowShowsTheScreenThroughChangesOfItsSize) {
  ScreenModel& m = window->screen();
  const std::uint8_t frame[] = {0xC9, 0xCD, 0xBB, ' ', 'x', 0xB1, 0xDB};
  for (int y = 0; y < m.screen_rows(); ++y) {
    Put(0, y, "row " + std::to_string(y));
    // Each row gets its own colours: background y % 8 in the high digit, foreground 15 - y % 16 in
    // the low one. Row 1 has 0x1E, row 9 has 0x16. The two digits are never equal, so the text
    // can't vanish into its background.
    m.put_string(10, y, frame, int(sizeof frame), std::uint16_t(0x10 * (y % 8) + 15 - y % 16));
  }
  m.invalidate_rect(0, 0, m.screen_cols() - 1, m.screen_rows() - 1);
  window->EndScrOut();
  // What the screen looks like, drawn by a renderer of its own.
  CellRenderer reference;
  // Same font, cell size and grid as the window's renderer; with any of them different the images
  // couldn't match pixel for pixel.
  reference.reset(window->screen_font(), window->renderer().geometry(), m.screen_cols(),
                  m.screen_rows());
  {
    // A second model with the same cells draws into the reference. The cursor is copied too, since
    // it is part of the picture. Everything is invalidated because only a full drawing fills the
    // new back buffer.
    ScreenModel copy(m.screen_cols(), m.screen_rows());
    for (int y = 0; y < m.screen_rows(); ++y)
      for (int x = 0; x < m.screen_cols(); ++x) copy.set_cell(x, y, m.cell(x, y));
    copy.set_renderer(&reference);
    copy.goto_xy_cur(m.cursor().x, m.cursor().y);
    copy.set_cursor_state(m.cursor().visible, m.cursor().size);
    copy.invalidate_rect(0, 0, m.screen_cols() - 1, m.screen_rows() - 1);
    copy.EndScrOut();
  }
  const QImage expected = reference.back_buffer();
  const QSize design = window->size();
  // Smaller first, then larger, then the size it began with. Nothing is written to the screen in
  // between, so every pixel shown must come from what was drawn before.
  for (const QSize size : {design - QSize(300, 200), design + QSize(200, 100), design}) {
    SCOPED_TRACE(size.width());
    window->resize(size);
    QTest::qWait(50);
    const QImage shown = view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Only the part common to both is compared: a smaller window cuts the screen off, and a larger
    // one adds margins that the reference doesn't have.
    const QRect visible = QRect(QPoint(0, 0), expected.size()) & shown.rect();
    EXPECT_EQ(shown.copy(visible), expected.copy(visible));
  }
  // Back at the starting size the renderer must draw into the window's backing store again, not
  // stay with the image of its own.
  EXPECT_TRUE(window->renderer().on_loan());
}

// A window larger than its cells (maximised, tiled, dragged wider) shows
// the screen's background in the margins, the colour the host cleared the
// screen with, and follows when the host clears it anew.
TEST_F(WindowTest, TheMarginsBeyondTheCellsShowTheScreensBackground) {
  ScreenModel& m = window->screen();
  const int cols = m.screen_cols(), rows = m.screen_rows();
  m.clear_screen(rows - 1, 0x17);                           // the blue desk
  // These two patches touch the right and bottom edges next to the points probed below. A margin
  // filled from the neighbouring cell would come out grey or green instead of blue.
  m.paint_sim_screen(cols - 4, 0, cols - 1, 0, 0x70, ' ');  // a grey title at the top right
  m.paint_sim_screen(0, rows - 1, 3, rows - 1, 0x20, ' ');  // green at the bottom left
  window->EndScrOut();
  window->resize(window->size() + QSize(200, 100));
  QTest::qWait(50);
  const CellGeometry& g = window->renderer().geometry();
  // Grabs the view anew for each call, so it sees the current state, and drops the alpha byte to
  // match what `colour` builds.
  auto shown = [&](int x, int y) {
    return view()->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(x, y) & 0xFFFFFF;
  };
  auto colour = [](int index) {
    const Rgb c = attr_color(index);
    return QRgb(rgb_red(c) << 16 | rgb_green(c) << 8 | rgb_blue(c));
  };
  // The probes sit 10 pixels beyond the last cell. Without margins wider than 20 they would prove
  // nothing, so the test stops here.
  ASSERT_GT(view()->width(), cols * g.width + 20);
  ASSERT_GT(view()->height(), rows * g.height + 20);
  for (const QPoint at :
       {QPoint(cols * g.width + 10, g.height / 2), QPoint(g.width / 2, rows * g.height + 10),
        QPoint(view()->width() - 1, view()->height() - 1)})
    EXPECT_EQ(shown(at.x(), at.y()), colour(1)) << at.x() << "," << at.y();
  EXPECT_EQ(shown(g.width / 2, rows * g.height - 2), colour(2));  // the cells stay as drawn
  // Background 4 now. The margins lie outside the cell grid, so drawing the changed cells isn't
  // enough: the new clear has to repaint them as well.
  m.clear_screen(rows - 1, 0x40);
  window->EndScrOut();
  QTest::qWait(50);
  EXPECT_EQ(shown(cols * g.width + 10, g.height / 2), colour(4));
}

TEST_F(WindowTest, EmulationSwitchChangesTheCellHeight) {
  const int with = window->renderer().geometry().height;
  window->actions().emulation->trigger();
  EXPECT_FALSE(window->emulation());
  // Without emulation each cell is 4 pixels taller, so fewer rows fit. With cells of 16 in a view
  // 400 high, 25 rows would become 20. The grid is rebuilt at once, without the menu item a resize
  // needs, and the host is told with -9.
  EXPECT_EQ(window->renderer().geometry().height, with + 4);
  EXPECT_EQ(window->screen().screen_rows(), view()->height() / (with + 4));
  EXPECT_EQ(SentSoFar(), "-9\x1b");
}

TEST_F(WindowTest, FullScreenTwiceRestoresBorderAndMenu) {
  // Ctrl+Alt+Enter goes to the view and is handled on the input side, which calls back into the
  // window. It must not be sent as an Enter: the bytes checked at the end hold only the two size
  // messages.
  Key(Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, "\r");
  EXPECT_TRUE(window->full_screen());
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(window->menuBar()->isVisible());
  Key(Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, "\r");
  EXPECT_FALSE(window->full_screen());
  EXPECT_FALSE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(window->menuBar()->isVisible());
  // Leaving full screen ends in a maximised window, not at the size it had before.
  EXPECT_TRUE(window->isMaximized());
  EXPECT_EQ(SentSoFar(),
            "-9\x1b"
            "-9\x1b");
}

TEST_F(WindowTest, CloseAsksUnlessMarked777) {
  answer = false;
  // close() returns false when the close event is refused. After a No the window stays visible and
  // the session must not have been told to end.
  EXPECT_FALSE(window->close());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], QStringLiteral("Morvex: Закончить работу Morvex?"));
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(session->closing);
  window->set_close_mark(terminal::session::kCloseWithoutAsking);
  EXPECT_TRUE(window->close());
  // Still the one question from the first attempt: the mark closes the window without asking.
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_TRUE(session->closing);
}

TEST_F(WindowTest, SettingsRoundTrip) {
  QFont font("DejaVu Sans Mono", 13);
  window->set_screen_font(font);
  window->set_emulation(false);
  // Set after the font and the emulation, so the placement stored on close is this one.
  window->setGeometry(40, 50, 700, 500);
  window->set_close_mark(terminal::session::kCloseWithoutAsking);
  window->close();

  platform::RegIni ini(*store, ::print::style::SettingsKey(::print::style::kGuiVersion));
  // The defaults given to these reads differ from the expected values, so an entry that was never
  // written fails the check instead of passing by chance.
  EXPECT_EQ(ini.ReadString(::print::style::kMorvaWindow, "Font_Name", ""), "DejaVu Sans Mono");
  EXPECT_EQ(ini.ReadInteger(::print::style::kMorvaWindow, "Font_Size", 0), 13);
  EXPECT_EQ(ini.ReadInteger(::print::style::kMorvaWindow, "Font_Charset", 0), 204);
  EXPECT_EQ(ini.ReadInteger(::print::style::kMorvaWindow, "Emul_Morva_3_14", 1), 0);
  EXPECT_EQ(ini.ReadInteger(::print::style::kMorvaWindow, "showCmd", 0), kShowNormal);
  // Right is stored as Left plus the width. QRect::right() is one less and would make the
  // difference 699.
  EXPECT_EQ(ini.ReadInteger(::print::style::kMorvaWindow, "Right", 0) -
                ini.ReadInteger(::print::style::kMorvaWindow, "Left", 0),
            700);

  ScreenModel againModel(1, 1);
  // A second window on the same store stands for the next start. It has a model of its own and no
  // session, so it runs on the null session.
  TFConsol again(*store, againModel);
  again.show();
  again.prepare({});
  EXPECT_EQ(again.screen_font().family(), QStringLiteral("DejaVu Sans Mono"));
  EXPECT_EQ(again.screen_font().pointSize(), 13);
  EXPECT_FALSE(again.emulation());
  EXPECT_FALSE(again.actions().emulation->isChecked());
  EXPECT_EQ(again.geometry().size(), QSize(700, 500));
  // This window has no test question installed; the mark keeps the real question box from coming
  // up.
  again.set_close_mark(terminal::session::kCloseWithoutAsking);
}

// A window restored maximised gets its grid for the size the window system
// gives it afterwards; once it is back to normal, a resize only offers the
// rebuild again.
TEST_F(WindowTest, ARestoredMaximisedWindowIsLaidOutForItsSize) {
  {
    // Written before the window is made, since prepare() reads it. The stored rectangle, 500 by
    // 400, is the normal size behind the maximised state.
    platform::RegIni ini(*store, ::print::style::SettingsKey(::print::style::kGuiVersion));
    ini.WriteInteger(::print::style::kMorvaWindow, "showCmd", kShowMaximized);
    ini.WriteInteger(::print::style::kMorvaWindow, "Left", 10);
    ini.WriteInteger(::print::style::kMorvaWindow, "Top", 10);
    ini.WriteInteger(::print::style::kMorvaWindow, "Right", 510);
    ini.WriteInteger(::print::style::kMorvaWindow, "Bottom", 410);
  }
  ScreenModel restoredModel(1, 1);
  TFConsol restored(*store, restoredModel);
  restored.show();
  restored.prepare({});
  ASSERT_TRUE(restored.isMaximized());
  // The window system applies the maximised size after the start-up step.
  const QSize before = restored.size();
  // The maximised size arrives as a later event. Waiting for the change, up to 30 seconds, keeps
  // the checks below from passing on the grid that start-up laid out.
  for (int i = 0; i < 6000 && restored.size() == before; ++i) QTest::qWait(5);
  ASSERT_NE(restored.size(), before);
  QApplication::processEvents();
  const CellGeometry cell = restored.renderer().geometry();
  EXPECT_EQ(restored.screen().screen_cols(), restored.view()->width() / cell.width);
  EXPECT_EQ(restored.screen().screen_rows(), restored.view()->height() / cell.height);
  // The grid followed by itself, so there is nothing left to apply.
  EXPECT_FALSE(restored.actions().apply_window_size->isEnabled());

  restored.showNormal();
  QApplication::processEvents();
  const int cols = restored.screen().screen_cols();
  // The automatic rebuild is meant for the first resize after such a start only. In the normal
  // state the columns stay and the item is offered, as for any resize by the user.
  restored.resize(restored.width() - 150, restored.height());
  QApplication::processEvents();
  EXPECT_EQ(restored.screen().screen_cols(), cols);
  EXPECT_TRUE(restored.actions().apply_window_size->isEnabled());
  restored.set_close_mark(terminal::session::kCloseWithoutAsking);
}

TEST_F(WindowTest, AMinimisedWindowIsStoredMaximised) {
  window->showMinimized();
  QApplication::processEvents();
  window->set_close_mark(terminal::session::kCloseWithoutAsking);
  window->close();
  platform::RegIni ini(*store, ::print::style::SettingsKey(::print::style::kGuiVersion));
  // A minimised state isn't kept, so the next start doesn't open as an icon.
  EXPECT_EQ(ini.ReadInteger(::print::style::kMorvaWindow, "showCmd", 0), kShowMaximized);
}

TEST_F(WindowTest, NothingIsStoredWithoutSavePos) {
  TFConsol::StartOptions options;
  options.savePos = false;
  // Calling prepare() a second time replaces the options the fixture started with; closing then
  // goes by these.
  window->prepare(options);
  window->set_close_mark(terminal::session::kCloseWithoutAsking);
  window->close();
  // The key must not exist at all, so start-up itself may not create it either.
  EXPECT_FALSE(store->KeyExists(::print::style::SettingsKey(::print::style::kGuiVersion) +
                                ::print::style::kMorvaWindow));
}

TEST_F(WindowTest, EmulMorvaDisablesTheItemButTheStoredSettingApplies) {
  platform::RegIni ini(*store, ::print::style::SettingsKey(::print::style::kGuiVersion));
  // Stored as off, while the window currently has emulation on. The second prepare() has to read
  // this, even though the option below disables the item.
  ini.WriteInteger(::print::style::kMorvaWindow, "Emul_Morva_3_14", 0);
  TFConsol::StartOptions options;
  options.emulMorva = 1;
  window->prepare(options);
  EXPECT_FALSE(window->actions().emulation->isEnabled());
  EXPECT_FALSE(window->actions().emulation->isChecked());
  EXPECT_FALSE(window->emulation());
  // The start-up option outranks the host: while it is set, a host command can't enable the item.
  window->set_emulation_item_enabled(true);
  EXPECT_FALSE(window->actions().emulation->isEnabled());
}

TEST_F(WindowTest, BannerRows) {
  window->show_banner("10.0.0.7");
  ScreenModel& s = window->screen();
  const int cols = s.screen_cols(), rows = s.screen_rows();
  const std::string title = "Telnet for Halden";
  // The title is centred with integer division: its 17 characters on 80 columns would start at
  // column 31. row_text takes the row first, unlike cell, which takes x first.
  const int x = (cols - static_cast<int>(title.size())) / 2;
  EXPECT_EQ(s.row_text(5, x, static_cast<int>(title.size())), title);
  EXPECT_EQ(s.row_text(rows - 2, 0, 24), "Connecting to 10.0.0.7..");
  EXPECT_EQ(s.cell(0, 0).Attr, 7);
}

}  // namespace
}  // namespace terminal::screen
