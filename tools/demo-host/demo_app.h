// A small host application for demonstrations: what a Halden host does to
// the terminal, on one connection. A plain Telnet greeting with option
// negotiation, then the terminal's extended mode: a menu in code page 866
// with frames and colours, a highlight moved with the arrow keys, screens
// behind it (a client list scrolled with region scrolls, an input form with
// the cursor, a print job, a local file written and read back, a program
// started on the workstation, a long report inside the busy handshake,
// pictures in the screen), the
// screen laid out anew for the size the terminal reports, and a deliberately
// broken line for the server types that resume.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace testhost {
class Peer;
}

namespace demohost {

class DemoApp {
 public:
  // serverType: the kind of server this host plays (1, 2 or 3); on 2 and 3
  // the "broken line" item drops the connection so that the terminal
  // reconnects.
  explicit DemoApp(int serverType);

  // Plays one connection until the user leaves or the line is gone.
  // `resumed`: the terminal came back after a broken line; the session
  // goes on where it was.
  void Serve(testhost::Peer& peer, bool resumed);

  // How long the long report works, in steps of 100 ms (tests shorten it).
  void set_report_steps(int steps) { reportSteps_ = steps; }
  // Off for the console terminal, which takes the picture commands as data:
  // the picture screen then only says where pictures are shown.
  void set_pictures(bool on) { pictures_ = on; }

 private:
  enum class Screen { Menu, Clients, Payment, Report, Pictures };

  bool Greet();
  bool AskScreenSize();
  void Draw();
  void DrawMenu();
  void DrawClients();
  void DrawClientRow(int index, int row);
  void DrawPayment();
  void DrawPictures();
  void DrawFrame(int x, int y, int w, int h, int attr, const std::string& title);
  void DrawStatus(const std::string& text);
  void RunReport();
  void RunOutputs(int item);
  // The next reply that `accept` takes, keys passed over; nothing after
  // `seconds` or when the line is gone.
  std::optional<std::string> Reply(const std::function<bool(const std::string&)>& accept,
                                   int seconds);
  // Returns false when the session is over.
  bool HandleKey(const std::string& key);
  bool MenuKey(const std::string& key);
  void ClientsKey(const std::string& key);
  void PaymentKey(const std::string& key);

  void Send(const std::string& bytes);
  void At(int x, int y, int attr, const std::string& utf8);
  void AtBytes(int x, int y, int attr, std::string bytes);
  int MenuLeft() const;
  int MenuTop() const;

  std::mutex lock_;  // one connection at a time plays the session
  int serverType_;
  int reportSteps_ = 20;
  bool pictures_ = true;
  testhost::Peer* peer_ = nullptr;
  int cols_ = 80, rows_ = 25;
  Screen screen_ = Screen::Menu;
  int menuItem_ = 0;
  int firstClient_ = 0, clientItem_ = 0;
  std::string payment_;  // code page 866
  bool greeted_ = false;
};

}  // namespace demohost
