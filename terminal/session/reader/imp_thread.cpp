#include "terminal/session/reader/imp_thread.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>

#include "terminal/session/front_end.h"
#include "terminal/session/session_settings.h"

namespace terminal::session {
namespace {

// IsPrintable as a table, index [extended][byte].
constexpr std::array<std::array<bool, 256>, 2> MakePrintable() {
  std::array<std::array<bool, 256>, 2> t{};
  for (int b = 0; b < 256; ++b) {
    t[0][b] = IsPrintable(std::uint8_t(b), false);
    t[1][b] = IsPrintable(std::uint8_t(b), true);
  }
  return t;
}
constexpr auto kPrintable = MakePrintable();

constexpr int kErrorRead = 3;
constexpr int kErrorWrite = 4;

}  // namespace

// Lets go of the reader's hold on screen_lock for a scope.
class TImpThread::ScreenRelease {
 public:
  explicit ScreenRelease(std::unique_lock<terminal::screen::ScreenLock>& hold)
      : hold_(hold), held_(hold.owns_lock()) {
    if (held_) hold_.unlock();
  }
  ~ScreenRelease() {
    if (held_) hold_.lock();
  }

 private:
  std::unique_lock<terminal::screen::ScreenLock>& hold_;
  bool held_;
};

std::int16_t PointerShapeOf(std::uint8_t byte) {
  // '0'..'F' name the shapes 0, -1, .. -22 of the window library's pointer
  // set, where '5' ("size") has the value of 'F' ("size all"); any other
  // byte b gives b - 48.
  if (byte == '5') return -22;
  if (byte >= '0' && byte <= 'F') return std::int16_t('0' - int(byte));
  return std::int16_t(int(byte) - '0');
}

TImpThread::TImpThread(const Parts& parts)
    : parts_(parts),
      ui_(parts.ui ? parts.ui : &defaultUi_),
      receive_(kBufferSize),
      work_(kBufferSize) {}

TImpThread::~TImpThread() {
  if (thread_.joinable()) thread_.join();
}

void TImpThread::Start() {
  thread_ = std::thread([this] { Execute(); });
}

// --- session end ----------------------------------------------------------------

void TImpThread::Fail(int errorCode) {
  EndSession(errorCode);
  throw SessionEnded{};
}

void TImpThread::EndSessionSilently() {
  EndSession(0);
  throw SessionEnded{};
}

// Shows the error (once for the session, and not while the program is
// ending anyway) on the window thread and closes the main window without a
// question.
void TImpThread::EndSession(int errorCode) {
  if (ended_.exchange(true) || stopping_.load()) return;
  auto end = [this, errorCode] {
    if (errorCode != 0) parts_.link.ReportSocketError(errorCode);
    parts_.frontEnd.CloseMainWindow(kCloseWithoutAsking);
  };
  if (std::this_thread::get_id() == readerId_)
    RunOnWindowThread(end);
  else
    parts_.frontEnd.RunOnWindowThread(end);
}

// --- input ----------------------------------------------------------------------

std::uint8_t TImpThread::NextBlock() {
  if (!FlushSuppressed.load() && !parts_.state.DisplayFrozen.load()) {
    ScreenRelease release(screenHold_);
    parts_.frontEnd.ScreenChangesReady(parts_.screen);
  }
  for (;;) {
    std::size_t n = 0;
    bool received;
    {
      ScreenRelease release(screenHold_);
      received = parts_.link.ReceiveBlock(receive_.data(), kBufferSize, n);
    }
    if (!received || n == 0) Fail(kErrorRead);
    n = std::min(n, kBufferSize);
    const bool resumed = parts_.link.TakeResumed();
    // A new connection carries nothing over from the old one's last block.
    if (resumed) blockEnd_ = BlockEnd{};
    std::size_t start = 0;
    if (blockEnd_.skipLead) {
      if (receive_[0] == 0x00 || receive_[0] == kIac) start = 1;
      blockEnd_.skipLead = false;
    }
    // A block that held only the dropped byte: wait for the next one.
    if (start == n) continue;
    const std::size_t length =
        CompactBlock(receive_.data() + start, n - start, parts_.settings.serverType, blockEnd_);
    pos_ = start;
    count_ = start + length;
    // Only the reader's own loop can go on past an abandoned command; a
    // receive handed to the window thread keeps reading where it is.
    if (resumed && inCommand_ && std::this_thread::get_id() == readerId_) throw CommandAbandoned{};
    return receive_[pos_++];
  }
}

std::uint8_t TImpThread::ReadText(std::string_view terminators, std::string& text,
                                  std::size_t maxLength) {
  maxLength = std::min(maxLength, work_.size());
  std::size_t length = 0;
  for (;;) {
    const std::uint8_t b = ReadByte();
    if (terminators.find(char(b)) != std::string_view::npos) {
      text.assign(reinterpret_cast<const char*>(work_.data()), length);
      return b;
    }
    if (length < maxLength) work_[length++] = b;
  }
}

bool TImpThread::Printable(std::uint8_t b) const {
  return kPrintable[parts_.state.extended_mode.load(std::memory_order_relaxed)][b];
}

// --- output ---------------------------------------------------------------------

bool TImpThread::SendToHost(const void* data, std::size_t length) {
  thread_local std::string escaped;
  EscapeForHost(static_cast<const std::uint8_t*>(data), length, parts_.state.extended_mode.load(),
                parts_.settings.serverType, escaped);
  const bool onReader = std::this_thread::get_id() == readerId_;
  if (SendBlock(escaped.data(), escaped.size(), onReader)) return true;
  if (onReader) Fail(kErrorWrite);
  EndSession(kErrorWrite);
  return false;
}

void TImpThread::Reply(std::string_view bytes) {
  std::string reply(bytes);
  reply.push_back(char(kEsc));
  SendToHost(reply);
}

// Telnet answers are protocol bytes, not data: they go out unescaped even in
// extended mode, where SendToHost would double their IAC.
void TImpThread::SendTelnet(std::uint8_t verb, std::uint8_t option) {
  const std::uint8_t answer[3] = {kIac, verb, option};
  if (SendBlock(answer, sizeof answer, true)) return;
  Fail(kErrorWrite);
}

// A send may wait for the host (a full line, the retries of types 2 and 3);
// the reader does not keep the window from drawing meanwhile.
bool TImpThread::SendBlock(const void* data, std::size_t length, bool onReader) {
  if (!onReader) return SendFromWindow(data, length);
  ScreenRelease release(screenHold_);
  return parts_.link.SendBlock(data, length);
}

// A host that stops reading fills the line; the window thread must not then
// hang in the send, or the window would freeze and could not even be
// closed. It waits for room while the window handles its events; what the
// window sends meanwhile queues behind the waiting block, in order.
bool TImpThread::SendFromWindow(const void* data, std::size_t length) {
  windowPending_.append(static_cast<const char*>(data), length);
  if (windowSending_) return true;
  windowSending_ = true;
  bool ok = true;
  while (ok && !windowPending_.empty()) {
    while (!parts_.link.WaitWritable(kWindowSendSliceMs)) {
      ui_->ProcessEvents();
      if (ui_->ApplicationEnding() || stopping_.load() || ended_.load()) {
        // The program or the session is ending: the bytes have nowhere to go.
        windowPending_.clear();
        windowSending_ = false;
        return true;
      }
    }
    std::string block;
    block.swap(windowPending_);
    ok = parts_.link.SendBlock(block.data(), block.size());
  }
  windowPending_.clear();
  windowSending_ = false;
  return ok;
}

void TImpThread::WaitWhileHostBusy() {
  while (parts_.state.HostBusy()) {
    ui_->ProcessEvents();
    if (ui_->ApplicationEnding() || stopping_.load() || ended_.load()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void TImpThread::RunOnWindowThread(const std::function<void()>& call) {
  ScreenRelease release(screenHold_);
  parts_.frontEnd.RunOnWindowThread(call);
}

void TImpThread::FlushScreen() {
  terminal::screen::ScreenModel& screen = parts_.screen;
  RunOnWindowThread([&screen] { screen.EndScrOut(); });
}

// --- the loop -------------------------------------------------------------------

void TImpThread::Execute() {
  readerId_ = std::this_thread::get_id();
  // The reader keeps screen_lock while it works through received bytes, so
  // that its many small screen operations do not each take it anew; it
  // lets go whenever it waits or hands work to the window thread.
  screenHold_ = std::unique_lock<terminal::screen::ScreenLock>(parts_.screen.screen_lock());
  try {
    SessionSettings& s = parts_.settings;
    if (s.startScript.empty() || s.serverType == kServerDorne)
      s.closeHaldenAfterExec = false;
    else
      RunStartScript();
    FlushScreen();
    parts_.state.session_started.store(true);
    Loop();
  } catch (const SessionEnded&) {
  } catch (...) {
    // Any other failure ends the session silently.
  }
  if (screenHold_.owns_lock()) screenHold_.unlock();
  ui_->SessionEnding();
  EndSession(0);
}

void TImpThread::Loop() {
  for (;;) Dispatch(TakeByte());
}

template <typename F>
void TImpThread::RunAbandonable(F body) {
  inCommand_ = true;
  try {
    body();
  } catch (const CommandAbandoned&) {
    // The loop goes on with the new connection's first byte.
  }
  inCommand_ = false;
}

void TImpThread::Dispatch(std::uint8_t b) {
  if (kPrintable[parts_.state.extended_mode.load(std::memory_order_relaxed)][b]) {
    PrintRun();
    return;
  }
  terminal::screen::ScreenModel& screen = parts_.screen;
  switch (b) {
    case 0x00: {
      const std::uint8_t code = ReadByte();
      const CommandTable::Entry& entry = parts_.commands[code];
      if (!entry.handler) {
        // No such command: the code byte is an ordinary stream byte.
        lastCode_ = code;
        pushback_ = true;
        return;
      }
      if (entry.mode == CommandMode::ExtendedOnly && !parts_.state.extended_mode.load()) return;
      RunAbandonable([&] {
        if (entry.locking == CommandLocking::KeepScreen) {
          entry.handler(*this);
        } else {
          // Handlers of other modules may hand work to the window thread in
          // their own ways: they run without the reader's hold.
          ScreenRelease release(screenHold_);
          entry.handler(*this);
        }
      });
      return;
    }
    case 0x08: {  // BS: from column 0 to the last column of the row above
      int x = 0, y = 0;
      screen.get_xy_cur(x, y);
      if (x == 0)
        screen.goto_xy_cur(screen.screen_cols() - 1, y - 1);
      else
        screen.goto_xy_cur(x - 1, y);
      return;
    }
    case 0x09: MoveCursor(1, 0); return;
    case 0x0A: LineFeed(); return;
    case 0x0B: MoveCursor(0, -1); return;
    case 0x0D: CarriageReturn(); return;
    case kIac: RunAbandonable([this] { TelnetCommand(); }); return;
    default:  // BEL, FF and every other control byte
      return;
  }
}

// The byte just taken is printable and still in the receive buffer (a byte
// taken again after an unknown command code is the one read last). The run
// takes every printable byte already received after it, never waiting.
void TImpThread::PrintRun() {
  const std::uint8_t* data = receive_.data();
  const std::size_t end =
      pos_ + PrintableRunLength(data + pos_, count_ - pos_,
                                parts_.state.extended_mode.load(std::memory_order_relaxed));
  const std::size_t first = pos_ - 1;
  pos_ = end;
  parts_.screen.print_string(data + first, int(end - first), parts_.screen.current_attr());
}

void TImpThread::MoveCursor(int dx, int dy) {
  int x = 0, y = 0;
  parts_.screen.get_xy_cur(x, y);
  parts_.screen.goto_xy_cur(x + dx, y + dy);
}

void TImpThread::CarriageReturn() {
  int x = 0, y = 0;
  parts_.screen.get_xy_cur(x, y);
  parts_.screen.goto_xy_cur(0, y);
}

void TImpThread::LineFeed() {
  terminal::screen::ScreenModel& screen = parts_.screen;
  int x = 0, y = 0;
  screen.get_xy_cur(x, y);
  const int rows = screen.screen_rows();
  if (y == rows - 1) {
    screen.roll_up_screen(0, 1, screen.screen_cols() - 1, rows - 1, screen.current_attr(), 1);
    --y;
  }
  screen.goto_xy_cur(x, y + 1);
}

void TImpThread::TelnetCommand() {
  const std::uint8_t verb = TakeByte();
  switch (verb) {
    case kWill: {
      const std::uint8_t option = ReadByte();
      const bool accept = option == 1 || option == 3 || option == 33;  // echo, SGA, flow control
      SendTelnet(accept ? kDo : kDont, option);
      return;
    }
    case kDo: {
      const std::uint8_t option = ReadByte();
      SendTelnet(option == 31 ? kWill : kWont, option);  // only window size
      return;
    }
    case kWont:
    case kDont: ReadByte(); return;
    default: return;
  }
}

// --- the start script -----------------------------------------------------------

void TImpThread::RunStartScript() {
  terminal::screen::ScreenModel& screen = parts_.screen;
  screen.clear_screen(screen.screen_rows() - 1, 7);
  std::string text = parts_.settings.startScript.substr(0, kStartScriptMax);
  std::replace(text.begin(), text.end(), '`', '\r');

  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '~' || i + 1 >= text.size()) {
      ++i;
      continue;
    }
    const char letter = text[i + 1];
    std::size_t end = text.find('~', i + 2);
    if (end == std::string::npos) end = text.size();
    const std::string argument = text.substr(i + 2, end - (i + 2));
    i = end;
    switch (letter) {
      case 'p': {
        const long ms = std::strtol(argument.c_str(), nullptr, 10);
        ScreenRelease release(screenHold_);
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        break;
      }
      case 'w':
        if (!argument.empty()) SendToHost(argument);
        break;
      case 'r': AwaitText(argument); break;
      default: break;
    }
  }
}

// Reads host bytes until `text` has been seen. The match is naive: a byte
// that does not continue it starts it over without being tried as its first
// character. Meanwhile the bytes act on the screen; text and line moves only
// show when SHOW_SCRIPT is on.
void TImpThread::AwaitText(const std::string& text) {
  terminal::screen::ScreenModel& screen = parts_.screen;
  const bool show = parts_.settings.showScript;
  std::size_t matched = 0;
  while (matched < text.size()) {
    const std::uint8_t b = ReadByte();
    matched = b == std::uint8_t(text[matched]) ? matched + 1 : 0;
    switch (b) {
      case 0x08:  // no wrap here
        MoveCursor(-1, 0);
        break;
      case 0x09: MoveCursor(1, 0); break;
      case 0x0B: MoveCursor(0, -1); break;
      case 0x0A:
        if (show) LineFeed();
        break;
      case 0x0D:
        if (show) CarriageReturn();
        break;
      case kIac: TelnetCommand(); break;
      default:
        if (show && Printable(b)) screen.print_string(&b, 1, screen.current_attr());
        break;
    }
  }
}

}  // namespace terminal::session
