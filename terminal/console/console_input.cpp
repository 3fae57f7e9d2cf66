#include "terminal/console/console_input.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "terminal/console/event_lock.h"

namespace terminal::console {

namespace {

// How long a lone ESC waits for the rest of a sequence before it counts as
// the Esc key.
constexpr int kEscapeWaitMs = 50;
// While the host is busy the input looks again this often.
constexpr int kBusyPollMs = 100;

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ConsoleInput::ConsoleInput(int in_fd, TtyMode& mode, EventLock& events, InputHandler& handler,
                           TtyInputDecoder::Options options)
    : in_fd_(in_fd), mode_(mode), events_(events), handler_(handler), decoder_(options) {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

ConsoleInput::~ConsoleInput() {
  Stop();
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

void ConsoleInput::Start() {
  thread_ = std::thread([this] { Run(); });
}

void ConsoleInput::Wake() {
  if (wake_[1] < 0) return;
  const char b = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_[1], &b, 1);
}

void ConsoleInput::Stop() {
  stop_.store(true);
  Wake();
  keys_ready_.notify_all();
  if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id()) thread_.join();
}

void ConsoleInput::Run() {
  input_id_ = std::this_thread::get_id();
  while (!stop_.load()) Pump(-1);
}

void ConsoleInput::Pump(int timeout_ms) {
  bool dialog;
  std::vector<TtyEvent> left;
  {
    std::lock_guard<std::mutex> g(keys_mutex_);
    dialog = dialogs_ > 0;
    if (!dialog) left.swap(after_dialog_);
  }
  // A size change is an input event: it waits for the box's end and,
  // like the keys, for the host to be ready (command 51).
  if (!dialog && !events_.HostHolds()) TakeWaitingResize();
  if (!left.empty()) {
    Dispatch(std::move(left));
    return;
  }
  // A busy host leaves the terminal's bytes unread; a dialog reads them.
  const bool readTerminal = !ended_.load() && (dialog || !events_.HostHolds());
  int wait = timeout_ms;
  if (!readTerminal) wait = wait < 0 ? kBusyPollMs : std::min(wait, kBusyPollMs);
  if (readTerminal && decoder_.waiting())
    wait = wait < 0 ? kEscapeWaitMs : std::min(wait, kEscapeWaitMs);

  pollfd fds[3] = {{mode_.signal_fd(), POLLIN, 0}, {wake_[0], POLLIN, 0}, {in_fd_, POLLIN, 0}};
  const int n = ::poll(fds, readTerminal ? 3 : 2, wait);
  if (n < 0) return;  // a signal: its byte is on the self-pipe

  if (fds[0].revents & POLLIN) {
    for (TtySignal s = mode_.take_signal(); s != TtySignal::None; s = mode_.take_signal()) {
      // A box may hold the screen while it waits for keys from here: the
      // screen follows a resize once the box has gone, and once the host
      // is no longer busy. (The resize draws the whole screen again, as a
      // continue needs.)
      if ((s == TtySignal::Resize || s == TtySignal::Continue) && dialog)
        resize_waiting_ = true;
      else if (s == TtySignal::Resize && events_.HostHolds())
        resize_waiting_ = true;
      else if (s == TtySignal::Resize)
        handler_.OnResize();
      else if (s == TtySignal::Continue)
        handler_.OnRedraw();
      if (s == TtySignal::Terminate) handler_.OnTerminate();
    }
  }
  if (fds[1].revents & POLLIN) {
    char drain[16];
    while (::read(wake_[0], drain, sizeof drain) > 0) {
    }
  }
  if (!readTerminal) return;

  std::vector<TtyEvent> events;
  if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[4096];
    const ssize_t got = ::read(in_fd_, buffer, sizeof buffer);
    if (got > 0) {
      events = decoder_.feed(std::string_view(buffer, std::size_t(got)), NowMs());
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      ended_.store(true);
      keys_ready_.notify_all();
      handler_.OnInputFailure();
      return;
    }
  } else if (n == 0 && decoder_.waiting()) {
    events = decoder_.flush();
  }
  const std::string reply = decoder_.take_reply();
  if (!reply.empty()) handler_.WriteToTerminal(reply);
  if (!events.empty()) Dispatch(std::move(events));
}

void ConsoleInput::Dispatch(std::vector<TtyEvent> events) {
  {
    std::lock_guard<std::mutex> g(keys_mutex_);
    if (dialogs_ > 0) {
      for (const TtyEvent& e : events)
        if (const TtyKey* k = std::get_if<TtyKey>(&e)) keys_.push_back(*k);
      keys_ready_.notify_all();
      return;
    }
  }
  // The host may have become busy while the bytes were read.
  while (!stop_.load() && !events_.WaitFree(kBusyPollMs)) {
  }
  // A size change that came first goes to the host first.
  TakeWaitingResize();
  handler_.OnEvents(events);
}

void ConsoleInput::TakeWaitingResize() {
  if (!resize_waiting_) return;
  resize_waiting_ = false;
  handler_.OnResize();
}

void ConsoleInput::BeginDialog() {
  std::lock_guard<std::mutex> g(keys_mutex_);
  if (dialogs_++ == 0) keys_.clear();
}

void ConsoleInput::EndDialog() {
  {
    std::lock_guard<std::mutex> g(keys_mutex_);
    if (dialogs_ == 0 || --dialogs_ > 0) return;
    for (const TtyKey& k : keys_) after_dialog_.emplace_back(k);
    keys_.clear();
  }
  // The input thread looks at what waited for the box's end.
  Wake();
}

bool ConsoleInput::NextDialogKey(TtyKey& key, int timeout_ms) {
  const bool onInputThread = std::this_thread::get_id() == input_id_;
  const bool reader = onInputThread || !thread_.joinable();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::unique_lock<std::mutex> g(keys_mutex_);
  for (;;) {
    if (!keys_.empty()) {
      key = keys_.front();
      keys_.pop_front();
      return true;
    }
    if (stop_.load() || ended_.load()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    const int left =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
    if (reader) {
      g.unlock();
      Pump(left);
      g.lock();
    } else {
      keys_ready_.wait_for(g, std::chrono::milliseconds(left));
    }
  }
}

}  // namespace terminal::console
