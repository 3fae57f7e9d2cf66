/*
 * Runs one host session for a browser page on two threads: Run connects and plays the host's
 * output into the screen, RunInput handles the page's queued messages. The page fetches changes
 * with TakeFrame and may be replaced at any time through Attach, which sends it the current state
 * again. mutex_ guards the page, the inbox, the dialogs, the title and the kept documents, and
 * changed_ wakes whoever waits on them; input_mutex_ and the screen lock stand apart. Start comes
 * first, End stops both threads and Join waits for them.
 */
#include "terminal/web/web_session.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/codepage.h"
#include "print/style/print_styles.h"
#include "print/style/style_layout.h"
#include "terminal/print/host_outputs.h"
#include "terminal/session/reader/picture_commands.h"
#include "terminal/session/reconnect_dialog.h"
#include "terminal/web/browser_keys.h"
#include "terminal/web/json_text.h"
#include "terminal/web/printing/pdf_page_printer.h"

namespace terminal::web {

namespace {

// The page's dialog buttons.
constexpr unsigned kButtonOk = 1;
constexpr unsigned kButtonNo = 2;
constexpr unsigned kButtonNow = 3;

// The host's view of the program: the GUI terminal's name and version.
terminal::session::ProgramIdentity GatewayIdentity() {
  terminal::session::ProgramIdentity id;
  id.sshTunnel = true;
  id.sessionServer = true;
  return id;
}

// Keys a browser keeps for itself, sent from the page's menu.
terminal::screen::KeyInput MenuKey(MenuItem item) {
  // For a Ctrl letter, ch is the control character the keyboard would give, the letter's code less
  // 0x40: 'W' is 0x57, so Ctrl+W gives 0x17. Function keys are counted from F1, so F4 is kF1 + 3
  // and F11 is kF1 + 10.
  terminal::screen::KeyInput in;
  switch (item) {
    case MenuItem::CtrlW:
      in.vk = 'W';
      in.flags = terminal::screen::kKeyCtrl;
      in.ch = 0x17;
      break;
    case MenuItem::CtrlT:
      in.vk = 'T';
      in.flags = terminal::screen::kKeyCtrl;
      in.ch = 0x14;
      break;
    case MenuItem::CtrlN:
      in.vk = 'N';
      in.flags = terminal::screen::kKeyCtrl;
      in.ch = 0x0E;
      break;
    case MenuItem::CtrlTab:
      in.vk = terminal::screen::vk::kTab;
      in.flags = terminal::screen::kKeyCtrl;
      break;
    case MenuItem::AltF4:
      in.vk = terminal::screen::vk::kF1 + 3;
      in.flags = terminal::screen::kKeyAlt;
      break;
    case MenuItem::F11: in.vk = terminal::screen::vk::kF1 + 10; break;
    default: break;
  }
  terminal::screen::set_character_event(in, terminal::screen::BracketKey::None, false);
  return in;
}

}  // namespace

// One open question to the page. It is a local of the function that asks, and dialogs_ holds a
// bare pointer to it, so its entry must be erased under mutex_ before that function returns.
struct WebSession::Dialog {
  std::string json;  // what the page is sent (again on a new page)
  bool answered = false;
  unsigned button = 0;
  std::string text;
};

WebSession::WebSession(WebSessionConfig config)
    : config_(std::move(config)),
      core_(config_.cols, config_.rows),
      session_(*this, {config_.iniPath}, GatewayIdentity()),
      store_(config_.folder + "/registry.sqlite"),
      outputs_(std::make_unique<terminal::core::TerminalOutputs>(
          store_, static_cast<terminal::session::FrontEnd&>(*this), printer_,
          ::print::TerminalVariant::Gui(), "Morvex")),
      pictures_([this] { Send(JsonObject("mode").flag("projectList", true).str()); }),
      frames_([this](const terminal::screen::FCHAR_INFO& c, bool back) {
        // Called while TakeFrame encodes the cells, with the screen lock held. Pictures the page
        // has to be sent are collected in outgoingPictures_, which the same lock guards.
        return back ? pictures_.PictureFor(c.BackPicture, -1, c.BackPictureTransparency,
                                           outgoingPictures_)
                    : pictures_.PictureFor(c.Picture, c.PictureStore, c.PictureTransparency,
                                           outgoingPictures_);
      }),
      input_(core_.screen(), *this, *this) {
  terminal::session::RegisterPictureCommands(core_.commands(), pictures_);
  // After a reconnect the host is no longer busy and every output closes.
  session_.transport().SetAfterReconnect([this] { outputs_->CloseAll(core_); });
  // The page reports the mouse in columns and rows, not pixels. With cells of 1 by 1, column 12
  // stays column 12.
  input_.set_cell_size(1, 1);
  core_.screen().set_renderer(&frames_);
  core_.screen().set_failure_reporter(
      [this](const std::string& caption, const std::string& text) { ShowMessage(text, caption); });
  // Sleeps on changed_ so that End cuts the wait short. The condition looks at ended_ alone, so
  // notifications meant for the inbox or a dialog do not shorten it.
  session_.SetSleep([this](int ms) {
    std::unique_lock<std::mutex> g(mutex_);
    changed_.wait_for(g, std::chrono::milliseconds(ms), [this] { return ended_.load(); });
  });
}

// Both threads use the members, so they must have finished before the renderer is taken away and
// the folder removed. End and Join may have run before; repeating them does no harm.
WebSession::~WebSession() {
  End();
  Join();
  core_.screen().set_renderer(nullptr);
  // Nothing of the session stays on the gateway: its settings store, its
  // prints and the host's files go with it.
  std::error_code ignored;
  std::filesystem::remove_all(config_.folder, ignored);
}

// May be called more than once and from several threads: join_mutex_ lets one caller join while
// the others wait, and they then find nothing joinable. The session's own two threads must not
// call it, as a thread cannot join itself.
void WebSession::Join() {
  {
    std::lock_guard<std::mutex> g(join_mutex_);
    if (thread_.joinable()) thread_.join();
    if (input_thread_.joinable()) input_thread_.join();
  }
  std::lock_guard<std::mutex> g(mutex_);
  // Run drops the page at its end, but another may have attached after that. Page and session hold
  // each other, so a page left here would keep both alive.
  page_.reset();
}

// To be called once: assigning to a std::thread that is still joinable terminates the program.
void WebSession::Start() {
  thread_ = std::thread([this] { Run(); });
  input_thread_ = std::thread([this] { RunInput(); });
}

// False means the inbox was full and the message was not taken. An answer counts as taken even
// when its dialog is gone. It is handled before mutex_ is locked here, because HandleAnswer locks
// it itself.
bool WebSession::OnPageMessage(PageMessage message) {
  // A dialog's answer must not wait behind keys for a busy host.
  if (const auto* answer = std::get_if<AnswerMessage>(&message)) {
    HandleAnswer(*answer);
    return true;
  }
  std::lock_guard<std::mutex> g(mutex_);
  if (inbox_.size() >= kMaxQueuedMessages) return false;
  inbox_.push_back(std::move(message));
  changed_.notify_all();
  return true;
}

// Handles the messages one by one in the order they came. The lock is released meanwhile, since a
// handler may wait for a busy host and many of them lock mutex_ again through Send. Messages still
// queued when the session ends are dropped.
void WebSession::RunInput() {
  std::unique_lock<std::mutex> g(mutex_);
  for (;;) {
    changed_.wait(g, [this] { return !inbox_.empty() || ended_.load(); });
    if (ended_.load()) return;
    PageMessage m = std::move(inbox_.front());
    inbox_.pop_front();
    g.unlock();
    HandleMessage(m);
    g.lock();
  }
}

void WebSession::Run() {
  if (!ended_.load() && session_.StartUp() && !ended_.load()) {
    {
      terminal::screen::ScreenModel& screen = core_.screen();
      std::lock_guard<terminal::screen::ScreenLock> lock(screen.screen_lock());
      screen.clear_screen(screen.screen_rows() - 1, screen.current_attr());
    }
    OpenOutputs();
    terminal::session::TImpThread& reader =
        core_.Connect(session_.transport(), *this, session_.settings(), this);
    // End sets ended_ before it interrupts the session, and an End that ran before Connect may
    // have found no reader to stop. Looking at ended_ once more here catches that case; without it
    // Execute could go on for a session already ended.
    connected_.store(true);
    if (ended_.load()) core_.Stop();
    reader.Execute();
    connected_.store(false);
  }
  // The host may have finished by itself, with nobody having called End. This call wakes the input
  // thread and open dialogs in that case too.
  End();
  // The page goes with the session (which it holds in turn).
  std::shared_ptr<PageLink> page;
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Moved out under the lock and used without it, so the page's own calls into the session can
    // take mutex_.
    page = std::move(page_);
  }
  if (page) {
    page->SendText(JsonObject("ended").str());
    page->Close();
  }
}

// The exchange lets the first caller through and turns later calls into nothing. It does not wait
// for the threads, so the session's own threads may call it, as CloseMainWindow does.
void WebSession::End() {
  if (ended_.exchange(true)) return;
  {
    // Notified under mutex_: a waiter that has just seen ended_ false still holds the lock until
    // it sleeps, so it cannot miss this wake-up.
    std::lock_guard<std::mutex> g(mutex_);
    changed_.notify_all();
  }
  core_.InterruptSession(session_.transport());
}

// --- printing and programs ----------------------------------------------------

namespace {

constexpr char kNoPrograms[] = "Запуск программ и документов в браузере недоступен.";
// The largest document sent to the page.
constexpr std::size_t kMaxDocument = 16u << 20;
// Documents kept for a page that is not there yet.
constexpr std::size_t kKeptDocuments = 4;

}  // namespace

// Font printing becomes a PDF for the page; the preview too. The gateway
// starts no programs for the host: they would run on the server.
void WebSession::OpenOutputs() {
  auto pages = std::make_unique<PdfPagePrinter>(
      config_.folder, [this] { return printer_.Font(); },
      [this](const std::string& path, const std::string& title) { SendDocument(path, title); });
  outputs_->Open(
      core_, session_, std::move(pages), [](const std::function<void()>& call) { call(); },
      [this](terminal::print::HostOutputsSetup& setup) {
        // The host's files and previews stay in the session's own folder:
        // no other session, and nothing else on the gateway, is reached
        // through a name the host sends.
        const std::string files = config_.folder + "/files";
        ::mkdir(files.c_str(), 0700);
        setup.SetPathMapper(platform::HostPathMapper::Confined(files));
        setup.SetPreviewFolder(config_.folder);
        // A file the host wrote goes to the page to be saved.
        setup.SetWrittenFileClosed([this](const std::string& path) {
          // Without a slash rfind gives npos, and npos + 1 is 0, so the whole path becomes the
          // title; "files/a.txt" gives "a.txt". The file itself stays in the folder.
          const std::size_t slash = path.rfind('/');
          SendFile(kFrameFile, path, path.substr(slash + 1), false);
        });
        setup.SetPrinterSelection(
            [this](const std::string& title) { return SelectPrintJob(title); });
        setup.SetStartPreview([this](const std::string& name) { return ShowPreview(name); });
        // ShowMessage returns after the user has closed the dialog or the session has ended, so
        // the host's request is held up until then.
        setup.SetRunProgram([this](const std::string&) {
          ShowMessage(kNoPrograms, "Morvex");
          return false;
        });
        setup.SetOpenDocument([this](const std::string&) {
          ShowMessage(kNoPrograms, "Morvex");
          return '0';
        });
      });
}

// The print job's question as a page dialog: print (1), preview (2) or
// cancel (0), naming the printer of the style.
// The printer chosen becomes the current style's, as the printer-selection
// program stores it.
int WebSession::SelectPrintJob(const std::string& title) {
  // The names are copied under the printer lock, which is released before the question, because
  // Ask may wait as long as the user likes.
  std::vector<std::string> names;
  {
    auto lock = outputs_->styles().LockPrinter();
    names = printer_.PrinterNames();
  }
  std::string list;
  // The names go to the page in one string, separated by newlines: "A" and "B" become "A\nB", with
  // none at the start or the end.
  for (const std::string& n : names) list += (list.empty() ? "" : "\n") + n;
  const platform::RegIni ini(store_, outputs_->styles().settingsKey());
  const std::string doc = ini.ReadString(::print::style::kCurrDoc, "", "");
  const std::string section = ::print::style::StyleSection(doc, ::print::style::kSelectPrinter);
  std::string current = ini.ReadString(section, "", "");
  // The stored printer may be empty or no longer exist; the browser's printer is then offered.
  if (std::find(names.begin(), names.end(), current) == names.end()) current = kBrowserPrinter;
  Dialog d;
  d.json = JsonObject("dialog")
               .text("kind", "printjob")
               .text("caption", "Печать")
               .text("text", title)
               .text("printers", list)
               .text("printer", current)
               .str();
  // The end of the session counts as cancel, like a button other than 1 and 2, and leaves the
  // stored printer as it was.
  if (!Ask(d) || (d.button != 1 && d.button != 2)) return 0;
  // The page's text counts only if it is one of the names offered. Otherwise the printer shown as
  // current is kept.
  const std::string chosen =
      std::find(names.begin(), names.end(), d.text) != names.end() ? d.text : current;
  platform::RegIni(store_, outputs_->styles().settingsKey()).WriteString(section, "", chosen);
  return int(d.button);
}

// The preview file (code page 866, or 1251 when DOP_PARS TRANSLATE_PREV)
// as a PDF of its lines in the printer font.
bool WebSession::ShowPreview(const std::string& previewName) {
  std::ifstream in(previewName, std::ios::binary);
  if (!in) return false;
  const platform::CodePage page =
      session_.settings().translatePrev ? platform::CodePage::Cp1251 : platform::CodePage::Cp866;
  PdfPagePrinter pdf(
      config_.folder, [this] { return printer_.Font(); },
      [this](const std::string& path, const std::string& title) { SendDocument(path, title); });
  std::string error;
  if (!pdf.BeginDocument("Просмотр", error)) return false;
  const ::print::PageMetrics m = pdf.Metrics();
  const int margin = PdfPagePrinter::kDpi / 2;
  int y = margin;
  std::string line;
  std::size_t total = 0;
  // The limit is tested before a line is drawn, so the line that passes 16 MiB still appears and
  // the preview ends after it.
  while (std::getline(in, line) && total < kMaxDocument) {
    total += line.size();
    // getline takes off the newline; a file with CR LF endings leaves the CR behind.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string text = platform::ToUtf8(page, line);
    // A page eject starts a new page.
    const std::size_t ff = text.find('\f');
    // At least 1, so that y moves on even for a text measured as 0 high.
    const int h = std::max(1, pdf.TextHeight(text));
    if (ff != std::string::npos || y + h > m.vertRes - margin) {
      pdf.NewPage();
      y = margin;
      if (ff != std::string::npos) text.erase(ff, 1);
    }
    pdf.DrawText(margin, y, text);
    y += h;
  }
  pdf.EndDocument();
  std::remove(previewName.c_str());
  return true;
}

void WebSession::SendDocument(const std::string& path, const std::string& title) {
  SendFile(kFrameDocument, path, title, true);
}

void WebSession::SendFile(std::uint8_t kind, const std::string& path, const std::string& title,
                          bool remove) {
  // Opened at its end, so that the position gives the size before anything is read; -1 stands for
  // a file that did not open.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
  std::string bytes;
  if (size >= 0 && size <= std::streamoff(kMaxDocument)) {
    bytes.resize(std::size_t(size));
    in.seekg(0);
    in.read(bytes.data(), size);
  }
  // Removed before the checks below, so that a document too large to send does not stay in the
  // folder.
  if (remove) std::remove(path.c_str());
  // A missing file, one over 16 MiB and a failed read are all dropped without a message to the
  // page. An empty file passes and is sent with its title alone.
  if (size < 0 || size > std::streamoff(kMaxDocument) || !in) return;
  // kind, u16 title length, the title (UTF-8), the bytes.
  const std::string name = title.substr(0, 200);
  std::string message;
  message += char(kind);
  // Low byte first: a title of 5 bytes is sent as 05 00. The cut to 200 keeps the length within 16
  // bits.
  message += char(name.size() & 0xFF);
  message += char(name.size() >> 8);
  message += name;
  message += bytes;
  std::lock_guard<std::mutex> g(mutex_);
  if (page_) return page_->SendBinary(std::move(message));
  // Waits for the next Attach. The fifth document pushes out the oldest, so at most four of up to
  // 16 MiB each are kept.
  documents_.push_back(std::move(message));
  if (documents_.size() > kKeptDocuments) documents_.pop_front();
}

// --- the page ---------------------------------------------------------------

void WebSession::Attach(std::shared_ptr<PageLink> page) {
  std::shared_ptr<PageLink> old;
  {
    // mutex_ is held through the whole replay, so nothing sent by another thread can reach the new
    // page ahead of it. The screen lock is taken inside mutex_; code that took them the other way
    // round could deadlock with this.
    std::lock_guard<std::mutex> g(mutex_);
    old = std::move(page_);
    page_ = page;
    {
      std::lock_guard<terminal::screen::ScreenLock> lock(core_.screen().screen_lock());
      // The new page has an empty grid and no pictures. The next frame must be a whole one and the
      // pictures count as unsent; those collected for the old page are dropped, as encoding the
      // whole screen asks for the needed ones again.
      frames_.RequestWhole();
      pictures_.PageChanged();
      outgoingPictures_.clear();
    }
    if (!title_.empty()) page->SendText(JsonObject("title").text("text", title_).str());
    page->SendText(JsonObject("mode").flag("emulation", emulation_.load()).str());
    // A dialog opened while no page was there, or left unanswered by the old one, appears here
    // with its id unchanged, so its waiting thread can still be answered.
    for (const auto& [id, dialog] : dialogs_) page->SendText(dialog->json);
    for (std::string& d : documents_) page->SendBinary(std::move(d));
    documents_.clear();
  }
  // Both calls go to pages and are made after mutex_ is released, so a page may call back into the
  // session from them.
  if (old) old->Close();
  page->FramesDue();
}

void WebSession::Detach(const PageLink* page) {
  std::lock_guard<std::mutex> g(mutex_);
  // A page already replaced may report its end late. Comparing the pointers keeps it from
  // detaching its successor.
  if (page_.get() == page) page_.reset();
}

bool WebSession::attached() const {
  std::lock_guard<std::mutex> g(mutex_);
  return page_ != nullptr;
}

void WebSession::Send(const std::string& json) {
  // Without a page the message is lost. What a later page must know, such as the title, has to be
  // kept and sent by Attach. The caller must not hold mutex_.
  std::lock_guard<std::mutex> g(mutex_);
  if (page_) page_->SendText(json);
}

void WebSession::NotifyFrames() {
  // The copy keeps the page alive during the call even if it is detached meanwhile, and the call
  // runs without mutex_.
  std::shared_ptr<PageLink> page;
  {
    std::lock_guard<std::mutex> g(mutex_);
    page = page_;
  }
  if (page) page->FramesDue();
}

// Gives the messages to send in order, pictures before the frame whose cells name them, or nothing
// if there are no changes. The screen lock is held throughout, so the frame and the collected
// pictures belong to the same state of the screen.
std::vector<std::string> WebSession::TakeFrame() {
  terminal::screen::ScreenModel& screen = core_.screen();
  std::lock_guard<terminal::screen::ScreenLock> lock(screen.screen_lock());
  // A frozen display (command 95) keeps its changes until it thaws.
  if (!core_.state().DisplayFrozen.load()) screen.EndScrOut();
  if (!frames_.HasChanges()) return {};
  // Must come before the pictures are gathered below, because encoding the frame is what fills
  // outgoingPictures_.
  std::string frame = frames_.TakeFrame(screen);
  // kFramePicture, u32 id, the PNG.
  std::vector<std::string> out;
  for (auto& [id, png] : outgoingPictures_) {
    std::string m(1, char(kFramePicture));
    // The id goes low byte first: 513 becomes 01 02 00 00.
    for (int i = 0; i < 4; ++i) m += char(id >> (8 * i) & 0xFF);
    out.push_back(m + png);
  }
  outgoingPictures_.clear();
  out.push_back(std::move(frame));
  return out;
}

// Runs on the input thread. Answers do not come this way, since OnPageMessage has handled them
// already; a message of no listed kind is ignored.
void WebSession::HandleMessage(const PageMessage& message) {
  if (const auto* key = std::get_if<KeyMessage>(&message)) return HandleKey(*key);
  if (const auto* mouse = std::get_if<MouseMessage>(&message)) return HandleMouse(*mouse);
  if (const auto* resize = std::get_if<ResizeMessage>(&message)) return HandleResize(*resize);
  if (const auto* menu = std::get_if<MenuMessage>(&message)) return HandleMenu(menu->item);
  if (const auto* paste = std::get_if<PasteMessage>(&message)) {
    const std::u32string text = platform::DecodeUtf8(paste->text);
    std::lock_guard<std::mutex> g(input_mutex_);
    input_.paste_buf(text);
  }
}

void WebSession::HandleKey(const KeyMessage& m) {
  const terminal::screen::KeyInput key = translate_browser_key(m);
  std::lock_guard<std::mutex> g(input_mutex_);
  // A key that key_down has dealt with must not also be typed as a character. A negative press
  // means the key has no character.
  if (input_.key_down(key.vk, key.flags, key.ch)) return;
  if (key.press >= 0) input_.key_press(static_cast<unsigned char>(key.press));
}

void WebSession::HandleMouse(const MouseMessage& m) {
  std::lock_guard<std::mutex> g(input_mutex_);
  // Button 2 is the right one and 1 the middle; every other number counts as the left.
  const terminal::screen::MouseButton button = m.button == 2 ? terminal::screen::MouseButton::Right
                                               : m.button == 1
                                                   ? terminal::screen::MouseButton::Middle
                                                   : terminal::screen::MouseButton::Left;
  switch (m.action) {
    case MouseAction::Down: input_.mouse_down(m.col, m.row, button); break;
    case MouseAction::Up: input_.mouse_up(m.col, m.row); break;
    case MouseAction::Move: input_.mouse_move(m.col, m.row); break;
    case MouseAction::DoubleClick:
      input_.double_click();
      input_.mouse_down(m.col, m.row, button);
      break;
    case MouseAction::WheelUp: input_.wheel(true); break;
    case MouseAction::WheelDown: input_.wheel(false); break;
  }
}

void WebSession::HandleMenu(MenuItem item) {
  switch (item) {
    case MenuItem::CopyMark: {
      std::lock_guard<std::mutex> g(input_mutex_);
      input_.copy_buf();
      return;
    }
    case MenuItem::ProjectList: {
      std::lock_guard<std::mutex> g(input_mutex_);
      input_.pj_list();
      return;
    }
    case MenuItem::Emulation:
      // Menu messages are handled one at a time by RunInput, so reading and storing need not be a
      // single step.
      emulation_.store(!emulation_.load());
      Send(JsonObject("mode").flag("emulation", emulation_.load()).str());
      return;
    case MenuItem::PrinterSelection: run_printer_selection(); return;
    default: {
      // The remaining items stand for keys and take the same path as a key typed on the page.
      const terminal::screen::KeyInput key = MenuKey(item);
      std::lock_guard<std::mutex> g(input_mutex_);
      if (input_.key_down(key.vk, key.flags, key.ch)) return;
      if (key.press >= 0) input_.key_press(static_cast<unsigned char>(key.press));
    }
  }
}

// "Применить новый размер окна": the grid takes the page's size, drawn
// whole; in extended mode the host is told ("-9"), as the window does.
void WebSession::HandleResize(const ResizeMessage& m) {
  // Null as long as Connect has made no reader. The grid is resized then too, but there is no flag
  // to set.
  terminal::session::TImpThread* reader = core_.reader();
  {
    terminal::screen::ScreenModel& screen = core_.screen();
    std::lock_guard<terminal::screen::ScreenLock> lock(screen.screen_lock());
    // The same size again ends here, before the flag is set, so neither a redraw nor a report to
    // the host follows.
    if (m.cols == screen.screen_cols() && m.rows == screen.screen_rows()) return;
    if (reader) reader->FlushSuppressed = true;
    screen.resize(m.cols, m.rows);
    screen.invalidate_rect(0, 0, screen.screen_cols() - 1, screen.screen_rows() - 1);
  }
  NotifyFrames();
  if (extended_mode()) send_event("-9\x1b");
  // Cleared after the host has been told, so the flag covers the whole change of size. The early
  // return above does not leave it set.
  if (reader) reader->FlushSuppressed = false;
}

void WebSession::HandleAnswer(const AnswerMessage& m) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = dialogs_.find(m.dialog);
  // The dialog may have closed before the answer arrived, or the page may have made the id up;
  // either is ignored.
  if (it == dialogs_.end()) return;
  it->second->answered = true;
  it->second->button = m.button;
  it->second->text = m.text;
  changed_.notify_all();
}

// --- dialogs ----------------------------------------------------------------

bool WebSession::Ask(Dialog& dialog) {
  // Shows the dialog and blocks the calling thread until the page answers or the session ends. The
  // input thread may ask too, because answers do not pass through its queue. The caller must not
  // hold mutex_ and passes a JSON object with at least one member.
  std::unique_lock<std::mutex> g(mutex_);
  if (ended_.load()) return false;
  // With id 7, {"t":"dialog"} becomes {"id":7,"t":"dialog"}: position 1 is just after the opening
  // brace. The changed text is the one Attach sends again to a later page.
  const std::uint32_t id = next_dialog_++;
  // The id goes first in the object the caller made.
  dialog.json.insert(1, "\"id\":" + std::to_string(id) + ",");
  dialogs_[id] = &dialog;
  if (page_) page_->SendText(dialog.json);
  // The wait releases mutex_, which lets HandleAnswer fill in the dialog and Attach send it to a
  // new page. If no page is there, it goes on until one comes and answers.
  changed_.wait(g, [&] { return dialog.answered || ended_.load(); });
  dialogs_.erase(id);
  if (page_) page_->SendText(JsonObject("close").number("id", id).str());
  // False when the session ended without an answer; an answer that arrived before the end still
  // counts.
  return dialog.answered;
}

void WebSession::ShowMessage(const std::string& text, const std::string& caption) {
  Dialog d;
  d.json = JsonObject("dialog")
               .text("kind", "message")
               .text("caption", caption)
               .text("text", text)
               .str();
  Ask(d);
}

bool WebSession::AskYesNo(const std::string& text, const std::string& caption) {
  Dialog d;
  d.json =
      JsonObject("dialog").text("kind", "yesno").text("caption", caption).text("text", text).str();
  // The end of the session counts as "no", like any button other than OK.
  return Ask(d) && d.button == kButtonOk;
}

// The connect dialog would let the browser name the host: the gateway
// connects only to the host of its own settings.
bool WebSession::ShowConnectDialog(terminal::session::ConnectDialog&) { return false; }

bool WebSession::AskPassword(std::string& password) {
  Dialog d;
  d.json = JsonObject("dialog").text("kind", "password").str();
  // The caller's string is left untouched unless the user confirmed.
  if (!Ask(d) || d.button != kButtonOk) return false;
  password = d.text;
  return true;
}

void WebSession::ShowReconnectDialog(terminal::session::ReconnectDialog& dialog) {
  using terminal::session::ReconnectDialog;
  // Builds the message from the dialog's present state on each call, so one lambda serves for the
  // first showing and for later updates.
  auto state = [&dialog](const char* type) {
    return JsonObject(type)
        .text("kind", "reconnect")
        .text("caption", ReconnectDialog::kCaption)
        .text("text", ReconnectDialog::kHeadline)
        .text("status", std::string(ReconnectDialog::kStatusLabel) + dialog.status())
        .text("attempts",
              std::string(ReconnectDialog::kAttemptsLabel) + " " + dialog.attemptsText())
        .flag("buttons", dialog.buttonsVisible());
  };
  std::unique_lock<std::mutex> g(mutex_);
  const std::uint32_t id = next_dialog_++;
  Dialog d;
  d.json = state("dialog").number("id", id).str();
  dialogs_[id] = &d;
  auto send_state = [&] {
    // d.json is renewed even without a page, so that one attaching later is shown the current
    // status and not the first.
    d.json = state("dialog").number("id", id).str();
    if (page_) page_->SendText(d.json);
  };
  send_state();
  dialog.OnChanged([&] {
    // Called from Tick, which runs without the lock.
    std::lock_guard<std::mutex> again(mutex_);
    send_state();
  });
  while (!dialog.closed() && !ended_.load()) {
    // Wakes after one tick or at once on an answer or the end of the session. Other notifications
    // of changed_ do not bring the next tick forward.
    changed_.wait_for(g, std::chrono::milliseconds(ReconnectDialog::kTickMs),
                      [&] { return d.answered || ended_.load(); });
    if (ended_.load()) break;
    if (d.answered) {
      // Reset so that this press is not taken again on the next round; the dialog stays open after
      // "now", and a later press counts anew.
      d.answered = false;
      if (d.button == kButtonNow) {
        dialog.DoNow();
      } else {
        dialog.Cancel();
        break;
      }
    }
    if (!dialog.timerRunning()) break;
    // Tick may call the OnChanged handler above, which locks mutex_ itself and would deadlock if
    // it were still held here.
    g.unlock();
    dialog.Tick();
    g.lock();
    send_state();
  }
  // The handler refers to locals of this function, so it must be removed before they go.
  dialog.OnChanged({});
  dialogs_.erase(id);
  if (page_) page_->SendText(JsonObject("close").number("id", id).str());
  g.unlock();
  // The loop can also end through End or a stopped timer; a dialog still open is then cancelled,
  // so the caller finds it closed.
  if (!dialog.closed()) dialog.Cancel();
}

// The reader's hand-overs run on its own thread: the page has no thread
// of its own that could run them.
void WebSession::RunOnWindowThread(const std::function<void()>& call) { call(); }

void WebSession::ScreenChangesReady(terminal::screen::ScreenModel&) { NotifyFrames(); }

void WebSession::CloseMainWindow(int) { End(); }

void WebSession::SetTitle(const std::string& title) {
  std::lock_guard<std::mutex> g(mutex_);
  // Kept even when no page is attached, so that Attach can send the title to the next one.
  title_ = title;
  if (page_) page_->SendText(JsonObject("title").text("text", title).str());
}

void WebSession::ResetScreen() {
  core_.state().extended_mode.store(false);
  terminal::screen::ScreenModel& screen = core_.screen();
  // Clearing and placing the cursor happen under one lock, so no frame shows the state in between.
  std::lock_guard<terminal::screen::ScreenLock> lock(screen.screen_lock());
  screen.clear_screen(screen.screen_rows() - 1, screen.current_attr());
  screen.goto_xy_cur(0, 0);
  screen.show_cursor(2);
}

void WebSession::ShowBanner(const std::string& serverText) {
  terminal::screen::ScreenModel& screen = core_.screen();
  {
    std::lock_guard<terminal::screen::ScreenLock> lock(screen.screen_lock());
    screen.clear_screen(screen.screen_rows() - 1, 7);
    const std::string line = "Connecting to " + serverText + "...";
    // Rows count from 0, so the banner goes to the last but one: row 23 of 25.
    screen.put_string(0, screen.screen_rows() - 2,
                      reinterpret_cast<const std::uint8_t*>(line.data()), int(line.size()), 7);
  }
  // Called after the screen lock is released: NotifyFrames takes mutex_, and Attach takes the two
  // locks in the order mutex_, then screen.
  NotifyFrames();
}

void WebSession::PlaySound(terminal::session::SystemSound sound) {
  Send(JsonObject("sound").number("sound", static_cast<int>(sound)).str());
}

void WebSession::SetEmulationItemEnabled(bool enabled) {
  Send(JsonObject("mode")
           .flag("emulation", emulation_.load())
           .flag("emulationEnabled", enabled)
           .str());
}

// --- input ------------------------------------------------------------------

void WebSession::send_event(const std::string& bytes) {
  terminal::session::TImpThread* reader = core_.reader();
  // What is sent without a live connection is dropped, not kept for a later one.
  if (!connected_.load() || !reader || reader->ended()) return;
  // May block for as long as the host is busy. On the input thread this holds up the messages
  // queued behind it, and the inbox may fill meanwhile.
  reader->WaitWhileHostBusy();
  reader->SendToHost(bytes);
}

void WebSession::toggle_full_screen() { Send(JsonObject("fullscreen").str()); }

void WebSession::run_printer_selection() {
  Send(JsonObject("notice").text("text", "Выбор принтера в браузере недоступен.").str());
}

void WebSession::set_pointer_shape(int shape) {
  Send(JsonObject("pointer").number("shape", shape).str());
}

void WebSession::repaint_mark() {
  // The page draws the mark itself over the grid, so it is sent the rectangle in cells and no
  // frame is needed.
  const terminal::screen::MarkRect r = input_.marked_cells();
  Send(JsonObject("mark")
           .flag("on", input_.mark_mode())
           .number("left", r.left)
           .number("top", r.top)
           .number("right", r.right)
           .number("bottom", r.bottom)
           .str());
}

void WebSession::set_paste_enabled(bool enabled) {
  Send(JsonObject("mode").flag("paste", enabled).str());
}

// The clipboard is the browser's: the page reads it and sends it back as a
// paste. A browser has no primary selection; its clipboard serves for both.
void WebSession::paste_from(terminal::screen::PasteSource) { Send(JsonObject("paste").str()); }

void WebSession::set_clipboard_text(const std::u32string& text) {
  std::string utf8;
  for (char32_t c : text) platform::AppendUtf8(utf8, c);
  Send(JsonObject("clipboard").text("text", utf8).str());
}

}  // namespace terminal::web
