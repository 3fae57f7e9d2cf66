#include "tools/demo-host/demo_app.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "tools/demo-host/demo_outputs.h"
#include "tools/demo-host/demo_pictures.h"
#include "tools/testhost/test_host.h"

namespace demohost {
namespace {

using namespace std::chrono_literals;

// Colour attributes: foreground in the low 4 bits, background above.
constexpr int kDesk = 0x17;       // light grey on blue
constexpr int kTitle = 0x70;      // black on light grey
constexpr int kFrame = 0x1F;      // white on blue
constexpr int kItem = 0x1E;       // yellow on blue
constexpr int kHighlight = 0x2F;  // white on green
constexpr int kStatus = 0x30;     // black on cyan
constexpr int kField = 0x0F;      // white on black
constexpr int kBar = 0x1A;        // light green on blue
constexpr int kDebt = 0x1C;       // light red on blue

// The order matters: an item's index is its case in MenuKey, and RunOutputs tests 3 and 4 and
// takes its frame title from here. kMenuItems must match the number of entries.
const char* const kMenu[] = {"Клиенты",
                             "Ввод платежа",
                             "Картинки в экране",
                             "Печать счёта",
                             "Локальный файл: запись и чтение",
                             "Запуск программы",
                             "Отчёт за месяц (долгая работа)",
                             "Обрыв связи (переподключение)",
                             "Выход"};
constexpr int kMenuItems = 9;
constexpr int kMenuWidth = 40;

struct Client {
  const char* name;
  const char* city;
  long balance;
};
const Client kClients[] = {
    {"ООО Северный лес", "Архангельск", 1204500},
    {"АО Волжские зори", "Самара", -35200},
    {"ИП Иванов И.И.", "Тверь", 8800},
    {"ЗАО Уральский металл", "Пермь", 5500030},
    {"ООО Хлебный дом", "Калуга", 120750},
    {"ПК Рыбак", "Мурманск", 0},
    {"ООО Речной порт", "Нижний Новгород", 77000},
    {"АО Сибирская нива", "Омск", 2310000},
    {"ИП Петрова А.С.", "Псков", -1500},
    {"ООО Кедр", "Томск", 418000},
    {"ООО Белые ночи", "Санкт-Петербург", 990100},
    {"ЗАО Донской хлеб", "Ростов-на-Дону", 61250},
    {"ООО Ладога", "Петрозаводск", 15000},
    {"АО Каспий", "Астрахань", -220000},
    {"ИП Сидоров П.П.", "Вологда", 3300},
    {"ООО Янтарь", "Калининград", 845600},
    {"ООО Алтай-мёд", "Барнаул", 52000},
    {"АО Енисей", "Красноярск", 3100000},
    {"ООО Ока", "Рязань", 14400},
    {"ПК Северянка", "Сыктывкар", 7000},
    {"ООО Байкал", "Иркутск", 660000},
    {"ЗАО Кубань", "Краснодар", 1750000},
    {"ИП Кузнецова Е.В.", "Кострома", -800},
    {"ООО Амур", "Хабаровск", 233000},
    {"АО Ямал", "Салехард", 9900000},
    {"ООО Онега", "Вытегра", 41000},
};
constexpr int kClientCount = int(sizeof kClients / sizeof kClients[0]);

// A command is a NUL byte and its code. The NUL is built by count because a "\0" literal would
// convert to an empty string.
std::string Cmd(int code) { return std::string(1, '\0') + char(code); }

std::string Cp866(const std::string& utf8) {
  return platform::FromUtf8(platform::CodePage::Cp866, utf8);
}

// Cuts as well as pads, and counts bytes, so the text must already be in code page 866, where a
// byte is one screen cell.
std::string Pad(std::string bytes, std::size_t width) {
  bytes.resize(width, ' ');
  return bytes;
}

// For example, 5500030 gives "55 000,30". The sign is added apart from the digits, so an amount
// below one rouble keeps it: -80 gives "-0,80".
std::string Money(long kopecks) {
  std::string digits = std::to_string(std::labs(kopecks) / 100);
  // Goes from right to left so that an inserted space does not shift the places still to be
  // handled.
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), " ");
  char cents[4];
  std::snprintf(cents, sizeof cents, ",%02ld", std::labs(kopecks) % 100);
  return (kopecks < 0 ? "-" : "") + digits + cents;
}

}  // namespace

DemoApp::DemoApp(int serverType) : serverType_(serverType) {}

// Data for the terminal, Telnet-escaped as the terminal undoes it on server
// types 1 and 3: 0xFF doubled, and a CR that is not followed by LF sent as
// CR NUL (so that a command after it keeps its NUL).
void DemoApp::Send(const std::string& bytes) {
  if (serverType_ == 2) {
    peer_->Send(bytes);
    return;
  }
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(bytes[i]);
    if (bytes[i] == '\xff') out.push_back('\xff');
    // The look-ahead ends with this call's bytes: a CR and its LF must be passed together, or a
    // NUL comes between them.
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) out.push_back('\0');
  }
  peer_->Send(out);
}

// Text at a place, cut so that it never reaches the last cell of the screen
// (writing there would scroll it).
void DemoApp::AtBytes(int x, int y, int attr, std::string bytes) {
  if (x < 0 || y < 0 || x >= cols_ || y >= rows_) return;
  // On an 80x25 screen, text at x = 70 has 10 cells, but 9 on row 24.
  const int room = cols_ - x - (y == rows_ - 1 ? 1 : 0);
  if (int(bytes.size()) > room) bytes.resize(std::size_t(std::max(room, 0)));
  // Places are 0-based here and 1-based in the command, one byte each; this is why AskScreenSize
  // holds both sizes to 255.
  Send(Cmd(7) + char(x + 1) + char(y + 1) + Cmd(4) + char(attr) + bytes);
}

// Converts before the cut in AtBytes, so that the cut counts cells and cannot split a UTF-8
// character.
void DemoApp::At(int x, int y, int attr, const std::string& utf8) {
  AtBytes(x, y, attr, Cp866(utf8));
}

// Returns when the connection closes, the size request fails or a key handler ends the session. A
// second connection waits at the lock until then. A resumed one skips the greeting, unless the
// user left through the menu, which clears greeted_.
void DemoApp::Serve(testhost::Peer& peer, bool resumed) {
  std::lock_guard<std::mutex> g(lock_);
  peer_ = &peer;
  if (!resumed || !greeted_) {
    // Only the screen is reset; the highlighted menu item stays as it was.
    screen_ = Screen::Menu;
    if (!Greet()) return;
    greeted_ = true;
    Send(Cmd(1));  // extended mode from here on
  }
  if (!AskScreenSize()) return;
  Draw();
  if (resumed) DrawStatus("Связь восстановлена: сеанс продолжается с того же места.");
  for (;;) {
    // The timeout is there to notice a closed connection; a quiet user just leads to another
    // round.
    const std::optional<std::string> key = peer.ReadUntil("\x1b", 500ms);
    if (!key) {
      if (peer.terminalClosed() || peer.closed()) return;
      continue;
    }
    if (!HandleKey(*key)) return;
  }
}

// Plain Telnet: ask for echo and go-ahead suppression, offer the window
// size, show what the terminal answered, and wait for Enter.
bool DemoApp::Greet() {
  // Goes straight to the peer: Send would double each 0xFF and turn the commands into data.
  peer_->Send("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f");  // Telnet commands, not data
  // Answers are collected in one string because a three-byte reply may be split between two reads.
  // The wait ends early only when all three are agreed to; a refusal is not looked for, so it
  // costs the full two seconds.
  std::string answers;
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  auto has = [&](const char* bytes) { return answers.find(bytes) != std::string::npos; };
  while (std::chrono::steady_clock::now() < deadline &&
         !(has("\xff\xfd\x01") && has("\xff\xfd\x03") && has("\xff\xfb\x1f"))) {
    answers += peer_->ReadSome(200ms);
    if (peer_->terminalClosed()) return false;
  }
  auto yes = [&](const char* bytes) { return has(bytes) ? "да" : "нет"; };
  Send(Cp866("\r\nHalden: демонстрационный хост, сервер типа " + std::to_string(serverType_) +
             "\r\n\r\nОтветы терминала на параметры Telnet: эхо - " + yes("\xff\xfd\x01") +
             ", без GA - " + yes("\xff\xfd\x03") + ", размер окна - " + yes("\xff\xfb\x1f") +
             "\r\n\r\nНажмите Enter, чтобы войти в приложение.\r\n"));
  while (!peer_->ReadUntil("\r", 500ms))
    if (peer_->terminalClosed() || peer_->closed()) return false;
  return true;
}

// Returns false when the connection gives no size, which makes the callers end the session.
bool DemoApp::AskScreenSize() {
  Send(Cmd(61));
  // Keys typed meanwhile come first; the size is the message with a comma.
  for (int messages = 0; messages < 50; ++messages) {
    const std::optional<std::string> reply = peer_->ReadUntil("\x1b", 10s);
    if (!reply) return false;
    const std::size_t comma = reply->find(',');
    // Keys that arrive ahead of the size are dropped, not handled later.
    if (comma == std::string::npos) continue;
    // For "80,25" atoi stops at the comma and gives 80; the second call starts behind it and gives
    // 25.
    cols_ = std::clamp(std::atoi(reply->c_str()), 1, 255);
    rows_ = std::clamp(std::atoi(reply->c_str() + comma + 1), 1, 255);
    return true;
  }
  return false;
}

int DemoApp::MenuLeft() const { return std::max(0, (cols_ - kMenuWidth) / 2); }
// At 25 rows this is (25 - 13) / 2 = 6; the minimum of 2 keeps the frame below the title line.
int DemoApp::MenuTop() const { return std::max(2, (rows_ - (kMenuItems + 4)) / 2); }

void DemoApp::Draw() {
  Send(Cmd(8) + Cmd(4) + char(kDesk) + Cmd(2));  // no cursor; clear to the desk colour
  const std::string size = std::to_string(cols_) + "x" + std::to_string(rows_) + " ";
  AtBytes(0, 0, kTitle,
          Pad(Cp866(" Halden | демонстрационное приложение"),
              std::size_t(std::max(0, cols_ - int(size.size())))) +
              size);
  switch (screen_) {
    case Screen::Menu: DrawMenu(); break;
    case Screen::Clients: DrawClients(); break;
    case Screen::Payment: DrawPayment(); break;
    case Screen::Report: DrawMenu(); break;
    case Screen::Pictures: DrawPictures(); break;
  }
}

// Pictures in cells: a wallpaper, a badge cut into its nine places, a logo
// over a block of cells with a frame of lines around it.
void DemoApp::DrawPictures() {
  if (pictures_) {
    Send(PictureScreen(cols_, rows_));
  } else {
    const int w = 52, h = 5, x = (cols_ - w) / 2, y = (rows_ - h) / 2;
    DrawFrame(x, y, w, h, kFrame, "Картинки в экране");
    At(x + 2, y + 2, kItem, "Картинки показывает графический терминал Morvex.");
  }
  DrawStatus("Esc - в меню");
}

// Blanks the inside too, so the contents must be drawn after the frame.
void DemoApp::DrawFrame(int x, int y, int w, int h, int attr, const std::string& title) {
  std::string line;
  for (int i = 0; i < w - 2; ++i) line += "═";
  At(x, y, attr, "╔" + line + "╗");
  std::string blank(std::size_t(w - 2), ' ');
  for (int r = 1; r < h - 1; ++r) At(x, y + r, attr, "║" + blank + "║");
  At(x, y + h - 1, attr, "╚" + line + "╝");
  if (!title.empty()) {
    const std::string t = "╡ " + title + " ╞";
    // Measured after conversion, since these line characters take several bytes in UTF-8 but one
    // cell on the screen.
    const int len = int(Cp866(t).size());
    At(x + (w - len) / 2, y, attr, t);
  }
}

void DemoApp::DrawStatus(const std::string& text) {
  // Padding to the full width wipes a longer message shown before.
  AtBytes(0, rows_ - 1, kStatus, Pad(Cp866(" " + text), std::size_t(cols_)));
}

void DemoApp::DrawMenu() {
  const int x = MenuLeft(), y = MenuTop();
  // The height is the items, two borders and an empty row above and below the items.
  DrawFrame(x, y, kMenuWidth, kMenuItems + 4, kFrame, "Главное меню");
  for (int i = 0; i < kMenuItems; ++i)
    AtBytes(x + 3, y + 2 + i, i == menuItem_ ? kHighlight : kItem,
            Pad(Cp866(std::string(" ") + kMenu[i]), kMenuWidth - 6));
  DrawStatus("Стрелки - выбор   Enter - открыть   Esc - выход");
}

void DemoApp::DrawClientRow(int index, int row) {
  const Client& c = kClients[index];
  char code[8];
  std::snprintf(code, sizeof code, "%04d", (1001 + index) % 10000);
  const std::string money = Money(c.balance);
  std::string line = " " + std::string(code) + "  " + Pad(Cp866(c.name), 24) +
                     Pad(Cp866(c.city), 16) +
                     std::string(money.size() < 14 ? 14 - money.size() : 0, ' ') + money;
  AtBytes(2, row,
          index == clientItem_ ? kHighlight
          : c.balance < 0      ? kDebt
                               : kItem,
          Pad(line, std::size_t(std::max(0, cols_ - 4))));
}

void DemoApp::DrawClients() {
  DrawFrame(1, 2, cols_ - 2, rows_ - 4, kFrame, "Клиенты");
  AtBytes(2, 3, kFrame,
          Pad(Cp866(" Код   Наименование            Город               Сальдо, руб."),
              std::size_t(std::max(0, cols_ - 4))));
  // ClientsKey computes the same number and must stay in step. At 25 rows, 17 clients take rows 4
  // to 20, with an empty row 21 and the border on row 22.
  const int visible = std::max(1, rows_ - 8);
  for (int i = 0; i < visible && firstClient_ + i < kClientCount; ++i)
    DrawClientRow(firstClient_ + i, 4 + i);
  DrawStatus("Стрелки - список   Esc - в меню");
}

void DemoApp::DrawPayment() {
  const int w = std::min(cols_ - 2, 56), x = (cols_ - w) / 2, y = std::max(2, rows_ / 2 - 4);
  DrawFrame(x, y, w, 8, kFrame, "Ввод платежа");
  At(x + 3, y + 2, kItem, "Получатель: ООО Хлебный дом");
  At(x + 3, y + 4, kItem, "Сумма, руб.:");
  AtBytes(x + 16, y + 4, kField, Pad(payment_, 16));
  DrawStatus("Цифры - сумма   Enter - провести   Esc - в меню");
  // Comes last because drawing any text moves the cursor. The field starts at x + 16, or x + 17
  // counted from 1; with the 15 characters PaymentKey allows, the cursor stands on the field's
  // last cell.
  Send(Cmd(7) + char(x + 17 + int(payment_.size())) + char(y + 5) + Cmd(10));  // block cursor
}

// The long report: the host declares itself busy (the terminal holds the
// user's keys until it is done), works, and draws its progress.
void DemoApp::RunReport() {
  Send(Cmd(50));
  // Other messages ahead of "999" are dropped. After 10 s of silence or 50 messages the report
  // runs anyway.
  for (int messages = 0; messages < 50; ++messages) {
    const std::optional<std::string> reply = peer_->ReadUntil("\x1b", 10s);
    if (!reply || *reply == "999") break;
  }
  const int w = std::min(cols_ - 2, 50), x = (cols_ - w) / 2, y = std::max(2, rows_ / 2 - 3);
  DrawFrame(x, y, w, 6, kFrame, "Отчёт за месяц");
  At(x + 3, y + 2, kItem, "Формируется отчёт, подождите...");
  const int bar = w - 6;
  for (int step = 1; step <= reportSteps_; ++step) {
    std::this_thread::sleep_for(100ms);
    // Multiplying first keeps the fraction: with 44 cells and 10 steps, step 3 fills 13, while 3 /
    // 10 would give 0. The last step fills the bar exactly.
    const int filled = bar * step / reportSteps_;
    std::string cells;
    for (int i = 0; i < bar; ++i) cells += i < filled ? "█" : "░";
    At(x + 3, y + 3, kBar, cells);
  }
  Send(Cmd(51));
  AtBytes(x + 3, y + 2, kItem, Pad(Cp866("Готово: 1 284 проводки, итог 5 712 340,00"), w - 6));
  Send(Cmd(36) + char(2));
  DrawStatus("Нажмите любую клавишу");
}

// Printing, the local file and the program start, each on the workstation
// through the terminal; the result in a frame.
void DemoApp::RunOutputs(int item) {
  // Gives the output functions this object's Send and Reply, so their data is escaped like the
  // rest. The lambdas hold this object's pointer, and the link lives only for this call.
  DemoLink link{[this](const std::string& bytes) { Send(bytes); },
                [this](const std::function<bool(const std::string&)>& accept, int seconds) {
                  return Reply(accept, seconds);
                }};
  std::string status;
  std::vector<std::string> lines;
  if (item == 3) {
    DrawStatus("Открывается печать: выберите принтер или просмотр в окне терминала...");
    status = PrintInvoice(link);
  } else if (item == 4) {
    FileRoundTrip trip = LocalFileRoundTrip(link);
    status = trip.status;
    lines = trip.lines;
  } else {
    status = StartProgram(link);
  }
  const int w = std::min(cols_ - 2, 70), x = (cols_ - w) / 2, y = std::max(2, rows_ / 2 - 4);
  // Drawn after the action because the height depends on its lines: with two, they take y + 2 and
  // y + 3, the status y + 5 and the border y + 7.
  DrawFrame(x, y, w, 4 + int(lines.size()) + 2, kFrame, kMenu[item]);
  for (std::size_t i = 0; i < lines.size(); ++i)
    AtBytes(x + 3, y + 2 + int(i), kItem, Pad(Cp866("\"" + lines[i] + "\""), std::size_t(w - 6)));
  AtBytes(x + 3, y + 3 + int(lines.size()), kItem, Pad(Cp866(status), std::size_t(w - 6)));
  DrawStatus("Нажмите любую клавишу");
}

// Returns the first message that accept takes and drops the others; nullopt stands for both a
// timeout and a closed connection. A wait lasts up to 500 ms, so the limit can be overrun by about
// that much.
std::optional<std::string> DemoApp::Reply(const std::function<bool(const std::string&)>& accept,
                                          int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    const std::optional<std::string> reply = peer_->ReadUntil("\x1b", 500ms);
    if (reply && accept(*reply)) return reply;
    // Checked only when no message came, so those already received are still offered to accept.
    if (!reply && (peer_->terminalClosed() || peer_->closed())) return std::nullopt;
  }
  return std::nullopt;
}

// False ends Serve. Keys come as text: in the handlers "-1" goes back, "13" accepts, "100" and
// "101" move up and down, and "+" with one more byte is a typed character.
bool DemoApp::HandleKey(const std::string& key) {
  // Tested before the screens, or a resize would count as the key that leaves the pictures or a
  // report.
  if (key == "-9") {  // the window was resized: lay the screen out anew
    if (!AskScreenSize()) return false;
    Draw();
    return true;
  }
  switch (screen_) {
    case Screen::Menu: return MenuKey(key);
    case Screen::Clients: ClientsKey(key); return true;
    case Screen::Payment: PaymentKey(key); return true;
    case Screen::Pictures:
    case Screen::Report:
      screen_ = Screen::Menu;
      Draw();
      return true;
  }
  return true;
}

bool DemoApp::MenuKey(const std::string& key) {
  const int before = menuItem_;
  if (key == "100") menuItem_ = (menuItem_ + kMenuItems - 1) % kMenuItems;
  if (key == "101") menuItem_ = (menuItem_ + 1) % kMenuItems;
  if (menuItem_ != before) {
    DrawMenu();
    return true;
  }
  if (key == "-1") {
    menuItem_ = kMenuItems - 1;
    DrawMenu();
    return true;
  }
  if (key != "13") {
    Send(Cmd(36) + char(1));  // not a key of this screen
    return true;
  }
  switch (menuItem_) {
    case 0:
      screen_ = Screen::Clients;
      firstClient_ = clientItem_ = 0;
      Draw();
      return true;
    case 1:
      screen_ = Screen::Payment;
      payment_.clear();
      Draw();
      return true;
    case 2:
      screen_ = Screen::Pictures;  // any key goes back to the menu
      Draw();
      return true;
    case 3:
    case 4:
    case 5:
      screen_ = Screen::Report;  // any key goes back to the menu
      RunOutputs(menuItem_);
      return true;
    case 6:
      screen_ = Screen::Report;
      RunReport();
      return true;
    case 7:
      if (serverType_ == 2 || serverType_ == 3) {
        DrawStatus("Связь прервана сервером...");
        peer_->Close();  // the terminal reconnects and the session goes on
        return false;
      }
      DrawStatus("Сервер типа 1 не восстанавливает связь: запустите хост с --type 2 или 3.");
      return true;
    default:
      Send(Cmd(4) + char(7) + Cmd(2) + Cmd(7) + char(1) + char(1) + Cmd(9) +
           Cmd(34));  // plain Telnet again
      Send(Cp866("До свидания!\r\n"));
      // The session ends as the protocol ends one (command 57 "1"): a line
      // that only goes down would be a broken line to a terminal of the
      // resuming server types, which would reconnect.
      Send(Cmd(57) + "1");
      std::this_thread::sleep_for(200ms);
      greeted_ = false;
      peer_->Close();
      return false;
  }
}

void DemoApp::ClientsKey(const std::string& key) {
  const int visible = std::max(1, rows_ - 8);
  const int top = 4, bottom = top + visible - 1;  // 0-based rows of the list
  // The list region in the terms of the scroll commands: 1-based, inclusive.
  const std::string region =
      std::string(1, char(3)) + char(top + 1) + char(cols_ - 2) + char(bottom + 1);
  const int before = clientItem_;
  if (key == "-1") {
    screen_ = Screen::Menu;
    Draw();
    return;
  }
  if (key == "101" && clientItem_ + 1 < kClientCount) ++clientItem_;
  if (key == "100" && clientItem_ > 0) --clientItem_;
  if (clientItem_ == before) return;
  if (clientItem_ >= firstClient_ + visible) {
    ++firstClient_;
    Send(Cmd(28) + region + char(kItem) + char(1));  // the list moves up one line
  } else if (clientItem_ < firstClient_) {
    --firstClient_;
    Send(Cmd(29) + region + char(kItem) + char(1));  // and down
  }
  DrawClientRow(before, top + before - firstClient_);
  DrawClientRow(clientItem_, top + clientItem_ - firstClient_);
}

void DemoApp::PaymentKey(const std::string& key) {
  if (key == "-1") {
    screen_ = Screen::Menu;
    Draw();
    return;
  }
  if (key == "8" && !payment_.empty()) payment_.pop_back();
  if (key.size() == 2 && key[0] == '+' && payment_.size() < 15) payment_ += key[1];
  if (key == "13") {
    // Must precede the message, because DrawPayment writes its own status line.
    DrawPayment();
    // payment_ holds code page 866 bytes while DrawStatus expects UTF-8, hence the conversion.
    DrawStatus("Платёж на сумму " + platform::ToUtf8(platform::CodePage::Cp866, payment_) +
               " руб. проведён.");
    // Cleared without a redraw: the paid sum stays in view until the next key.
    payment_.clear();
    return;
  }
  DrawPayment();
}

}  // namespace demohost
