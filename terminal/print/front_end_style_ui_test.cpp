#include "terminal/print/front_end_style_ui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "print/style/style_layout.h"
#include "terminal/session/testing/headless_front_end.h"

namespace terminal::print {
namespace {

namespace st = ::print::style;

// A front end whose window thread is a thread of its own, so that a hand-over
// really crosses threads; it notes where the boxes were shown.
class WindowThreadFrontEnd : public terminal::session::HeadlessFrontEnd {
 public:
  WindowThreadFrontEnd() : window_([this] { Loop(); }) {}
  ~WindowThreadFrontEnd() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    window_.join();
  }
  // Queues the call and blocks until the window thread has run it. The queued lambda refers to the
  // caller's `call` and `done`, which stay alive because of that wait.
  void RunOnWindowThread(const std::function<void()>& call) override {
    ++handOvers;
    // On the window thread itself the call runs at once; queueing it would wait for a loop that is
    // busy with this very call.
    if (std::this_thread::get_id() == window_.get_id()) return call();
    std::promise<void> done;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back([&] {
        call();
        done.set_value();
      });
    }
    wake_.notify_all();
    done.get_future().wait();
  }
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    // Once false, the flag stays false, so one box shown on a wrong thread is still seen at the
    // end of the test.
    onWindowThread = onWindowThread && std::this_thread::get_id() == window_.get_id();
    return HeadlessFrontEnd::AskYesNo(text, caption);
  }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    onWindowThread = onWindowThread && std::this_thread::get_id() == window_.get_id();
    HeadlessFrontEnd::ShowMessage(text, caption);
  }
  std::thread::id windowThread() const { return window_.get_id(); }

  std::atomic<int> handOvers{0};
  std::atomic<bool> onWindowThread{true};

 private:
  // Runs the queued calls in order, sleeping while there are none.
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !calls_.empty(); });
      // Reached with an empty queue only when stopping, so calls queued before the stop still run
      // before the thread ends.
      if (calls_.empty()) return;
      auto call = std::move(calls_.front());
      calls_.pop_front();
      // The lock is released during the call so that other threads can queue theirs meanwhile.
      lock.unlock();
      call();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> calls_;
  bool stop_ = false;
  // Declared last: the thread starts in the constructor and uses the mutex, the queue and the stop
  // flag at once, so they must exist before it.
  std::thread window_;
};

class NoPrinter : public ::print::PrinterDevice {
 public:
  std::vector<std::string> names;
  std::vector<std::string> PrinterNames() override { return names; }
  std::string DefaultPrinterName() override { return ""; }
  bool SelectPrinter(const std::string&) override { return false; }
  std::string CurrentPrinter() override { return ""; }
  bool HasFont(const std::string&) override { return false; }
  ::print::PrinterFont Font() override { return {}; }
  void SetFont(const ::print::PrinterFont&) override {}
  bool SetCopies(int) override { return true; }
  bool SetOrientation(::print::PageOrientation) override { return true; }
};

using Message = terminal::session::HeadlessFrontEnd::Message;

TEST(FrontEndStyleUiTest, ReaderThreadsQuestionAndMessageGoToWindowThread) {
  char pattern[] = "/tmp/front-end-style-ui.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  {
    platform::SettingsStore store(dir + "/registry.sqlite");
    // An older version whose current style names a printer that cannot be
    // selected.
    platform::RegIni old(store, st::SettingsKey("4.2"));
    old.WriteInteger(st::kMorvaWindow, st::kShowCmd, 1);
    old.WriteString(st::kMorvaWindow, st::kWindowFontName, "Old Face");
    old.WriteString(st::kCurrDoc, "", st::kDefaultDocument);
    old.WriteString(st::StyleSection(st::kDefaultDocument, st::kSelectPrinter), "", "Halden_Raw");
    NoPrinter printer;
    printer.names = {"Halden_Raw"};

    WindowThreadFrontEnd frontEnd;
    frontEnd.QueueYesNo(true);
    FrontEndStyleUi ui(frontEnd, "Morvex");
    std::thread::id fontSetOn;
    std::string fontSet;
    ui.screenFont = [&](const std::string& face, long, long) {
      fontSetOn = std::this_thread::get_id();
      fontSet = face;
    };
    ui.placement = [] { return ::print::WindowPlacement{0, 1, 5, 6, 7, 8, 0, 0, 0, 0}; };
    std::thread::id placedOn;
    ui.applyPlacement = [&](const ::print::WindowPlacement&) {
      placedOn = std::this_thread::get_id();
    };

    ::print::PrintStyles styles(store, printer, ui);
    std::thread reader([&] { styles.ApplyCurrentStyle(false); });
    reader.join();

    EXPECT_EQ(frontEnd.questions(),
              (std::vector<Message>{
                  {"Скопировать настройки из предыдущей версии Morvex?", "Сообщение"}}));
    EXPECT_EQ(frontEnd.messages(),
              (std::vector<Message>{
                  {"Не удалось определить свойства принтера поумолчанию !", "Morvex"}}));
    EXPECT_TRUE(frontEnd.onWindowThread);
    EXPECT_EQ(fontSet, "Old Face");
    EXPECT_EQ(fontSetOn, frontEnd.windowThread());
    EXPECT_EQ(placedOn, frontEnd.windowThread());
    EXPECT_EQ(
        platform::RegIni(store, st::SettingsKey("5.4")).ReadString(st::kMorvaWindow, "Left", ""),
        "5");
  }
  std::filesystem::remove_all(dir);
}

TEST(FrontEndStyleUiTest, WithoutWindowHooksNothingIsHandedOver) {
  terminal::session::HeadlessFrontEnd frontEnd;
  FrontEndStyleUi ui(frontEnd, "Morva");
  ui.SetScreenFont("x", 1, 1);
  ui.ApplyPlacement({});
  EXPECT_EQ(ui.CurrentPlacement().showCmd, 0);
  ui.ShowMessage("Нет ни одного принтера! Для выполнения печати создайте принтер.");
  EXPECT_EQ(frontEnd.messages(),
            (std::vector<Message>{
                {"Нет ни одного принтера! Для выполнения печати создайте принтер.", "Morva"}}));
  EXPECT_FALSE(ui.AskYesNo("?", "Сообщение"));  // unanswered questions get No
}

}  // namespace
}  // namespace terminal::print
