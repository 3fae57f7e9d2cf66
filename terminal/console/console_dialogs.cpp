/*
 * Draws modal dialogs as text boxes and runs their key loop. Each public dialog fills a DialogBox
 * and hands it to Run, which changes the chosen button and the field in that box and draws it
 * whole again through render_dialog after a change. Run answers with a button index or -1; the
 * dialogs that ask something take 0 as consent and the rest as refusal. The reconnect dialog also
 * has its box refilled from the session's state, by a periodic tick and by a change callback.
 */
#include "terminal/console/console_dialogs.h"

#include <algorithm>
#include <chrono>

#include "platform/codepage.h"
#include "terminal/screen/input/key_table.h"
#include "terminal/session/reconnect_dialog.h"

namespace terminal::console {

namespace vk = screen::vk;

namespace {

// Frame characters of code page 866.
constexpr unsigned char kTopLeft = 201, kTopRight = 187, kBottomLeft = 200, kBottomRight = 188;
constexpr unsigned char kHorizontal = 205, kVertical = 186;

// Both colour strings begin with 0, a reset, so switching between them carries no attribute over.
constexpr char kBoxColours[] = "\x1b[0;97;44m";     // bright white on blue
constexpr char kChosenColours[] = "\x1b[0;30;47m";  // black on grey
constexpr int kWidestText = 64;
constexpr int kFieldWidth = 24;
constexpr int kTickMs = 1000;

using Text = std::u32string;

Text Decode(const std::string& utf8) { return platform::DecodeUtf8(utf8); }

// Breaks a text into lines of at most `width` characters, at blanks where
// it can.
std::vector<Text> Wrap(const Text& text, std::size_t width) {
  std::vector<Text> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(text.size(), start + width);
    const std::size_t newline = text.find(U'\n', start);
    if (newline != Text::npos && newline < end) {
      lines.push_back(text.substr(start, newline - start));
      start = newline + 1;
      continue;
    }
    if (end < text.size()) {
      // The search includes the position just past the line, so a word that fits exactly stays
      // whole: "abc def" at width 3 gives "abc" and "def". A word longer than the width has no
      // blank after start and is cut at the width.
      const std::size_t blank = text.rfind(U' ', end);
      if (blank != Text::npos && blank > start) end = blank;
    }
    lines.push_back(text.substr(start, end - start));
    start = end;
    while (start < text.size() && text[start] == U' ') ++start;
  }
  // An empty text still yields one empty line, so it takes up a row in the box.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

Text ButtonText(const std::string& caption) { return U"[ " + Decode(caption) + U" ]"; }

class Painter {
 public:
  explicit Painter(const TtyCellText& text) : text_(text) {}

  void MoveTo(int x, int y) {
    // Callers count cells from 0, the terminal from 1 and row first: MoveTo(30, 10) sends row 11,
    // column 31.
    out += "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
  }
  void Colours(const char* sgr) { out += sgr; }
  void Byte(unsigned char b) { out += text_.text(b); }
  void Repeat(unsigned char b, int count) {
    for (int i = 0; i < count; ++i) Byte(b);
  }
  void Put(const Text& s) {
    for (char32_t ch : s) {
      // A character that the code page lacks becomes one '?', so the text keeps the length that
      // the layout was computed with.
      const int b = platform::FromUnicode(platform::CodePage::Cp866, ch);
      Byte(b < 0 ? '?' : static_cast<unsigned char>(b));
    }
  }

  std::string out;

 private:
  const TtyCellText& text_;
};

}  // namespace

std::string render_dialog(const DialogBox& box, int cols, int rows, const TtyCellText& cellText) {
  // The 4 columns are the two frame lines and a blank inside each. At 80 columns texts wrap at 64,
  // at 40 columns at 36.
  const int widest = std::max(8, std::min(kWidestText, cols - 4));
  std::vector<Text> lines;
  for (const std::string& line : box.lines)
    for (Text& part : Wrap(Decode(line), std::size_t(widest))) lines.push_back(std::move(part));

  Text buttonRow;
  std::vector<std::size_t> buttonAt;
  for (const std::string& b : box.buttons) {
    if (!buttonRow.empty()) buttonRow += U"  ";
    // Remembers where each button starts in the row, to find the chosen one later: "[ Да ]" and "[
    // Нет ]" start at 0 and 8, in a row of 15.
    buttonAt.push_back(buttonRow.size());
    buttonRow += ButtonText(b);
  }
  const Text caption = box.caption.empty() ? Text() : U" " + Decode(box.caption) + U" ";
  int inner = int(caption.size()) + 2;
  for (const Text& l : lines) inner = std::max(inner, int(l.size()));
  inner = std::max(inner, int(buttonRow.size()));
  if (box.hasField) inner = std::max(inner, kFieldWidth + 2);
  // The terminal's width has the last word. Whatever is wider than this is cut when its row is
  // drawn, so the frame stays straight.
  inner = std::min(inner, std::max(1, cols - 4));

  // The frame takes two rows; the field and the buttons take two each, counting the empty row
  // above them. One text line with buttons makes 5 rows, which on a 25-row terminal start at row
  // 10.
  const int height = 2 + int(lines.size()) + (box.hasField ? 2 : 0) + (box.buttons.empty() ? 0 : 2);
  const int width = inner + 4;
  const int left = std::max(0, (cols - width) / 2);
  const int top = std::max(0, (rows - height) / 2);

  Painter p(cellText);
  p.out += "\x1b[?25l";
  p.Colours(kBoxColours);
  int y = top;
  // Top frame with the caption in it.
  p.MoveTo(left, y++);
  p.Byte(kTopLeft);
  const Text shownCaption = caption.substr(0, std::size_t(std::max(0, inner)));
  // An odd remainder goes to the right of the caption: with inner 15 and a caption of 6, 5 frame
  // characters stand before it and 6 after.
  const int before = (inner + 2 - int(shownCaption.size())) / 2;
  p.Repeat(kHorizontal, before);
  p.Put(shownCaption);
  p.Repeat(kHorizontal, inner + 2 - before - int(shownCaption.size()));
  p.Byte(kTopRight);

  // Draws one full row and advances y. The blanks on both sides overwrite what the screen or an
  // earlier drawing had there; `at` must not exceed inner, or the last count would be negative.
  auto row = [&](const Text& content, int at) {
    p.MoveTo(left, y++);
    p.Byte(kVertical);
    p.Put(Text(std::size_t(1 + at), U' '));
    const Text shown = content.substr(0, std::size_t(std::max(0, inner - at)));
    p.Put(shown);
    p.Put(Text(std::size_t(inner - at - int(shown.size()) + 1), U' '));
    p.Byte(kVertical);
  };
  for (const Text& l : lines) row(l, 0);
  if (box.hasField) {
    row(U"", 0);
    // Counts decoded characters, not bytes, so a two-byte Cyrillic letter shows one star. Stars
    // stop at the field's width while the text itself may go on.
    const std::size_t stars = std::min<std::size_t>(Decode(box.field).size(), kFieldWidth);
    row(U"[" + Text(stars, U'*') + Text(kFieldWidth - stars, U' ') + U"]", 0);
  }
  if (!box.buttons.empty()) {
    row(U"", 0);
    const int at = std::max(0, (inner - int(buttonRow.size())) / 2);
    row(buttonRow, at);
    // The chosen button again, in its own colours.
    const int chosen = std::clamp(box.selected, 0, int(box.buttons.size()) - 1);
    const int x = left + 2 + at + int(buttonAt[std::size_t(chosen)]);
    if (x < left + 2 + inner) {
      // The button row has already advanced y, hence y - 1. The caption is cut at the inner edge
      // so that it cannot overwrite the frame.
      p.MoveTo(x, y - 1);
      p.Colours(kChosenColours);
      p.Put(ButtonText(box.buttons[std::size_t(chosen)])
                .substr(0, std::size_t(left + 2 + inner - x)));
      p.Colours(kBoxColours);
    }
  }
  p.MoveTo(left, y);
  p.Byte(kBottomLeft);
  p.Repeat(kHorizontal, inner + 2);
  p.Byte(kBottomRight);
  p.out += "\x1b[0m";
  return p.out;
}

ConsoleDialogs::ConsoleDialogs(DialogTerminal& terminal, TtyEncoding encoding)
    : terminal_(terminal), text_(encoding) {}

void ConsoleDialogs::Draw(const DialogBox& box) {
  // These sizes hold if the terminal leaves them unchanged. The size is asked for at every
  // drawing, so the box follows a resize at its next redraw.
  int cols = 80, rows = 25;
  terminal_.size(cols, rows);
  terminal_.draw(render_dialog(box, cols, rows, text_));
}

int ConsoleDialogs::Run(DialogBox& box, const std::function<bool(DialogBox&)>& tick) {
  using Clock = std::chrono::steady_clock;
  Draw(box);
  auto nextTick = Clock::now() + std::chrono::milliseconds(kTickMs);
  int result = -1;
  const int buttons = int(box.buttons.size());
  for (;;) {
    if (terminal_.ending()) break;
    // Without a tick the wait is still limited, so that ending() is looked at about once a second
    // even when no key comes.
    int wait = kTickMs;
    if (tick) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
      if (left.count() <= 0) {
        if (!tick(box)) break;
        Draw(box);
        // The next tick is counted from the end of this one, so a slow tick is not followed by a
        // burst of late ones. Keys do not move the deadline, since only the time left is waited
        // for.
        nextTick = Clock::now() + std::chrono::milliseconds(kTickMs);
        continue;
      }
      wait = int(left.count());
    }
    TtyKey key;
    if (!terminal_.next_key(key, wait)) continue;
    if (key.vk == vk::kReturn) {
      result = buttons ? box.selected : 0;
      break;
    }
    if (key.vk == vk::kEscape) {
      result = buttons ? buttons - 1 : 0;
      break;
    }
    if (buttons > 1 && (key.vk == vk::kLeft || key.vk == vk::kRight || key.vk == vk::kTab)) {
      const bool back = key.vk == vk::kLeft || (key.flags & screen::kKeyShift);
      // Stepping back adds buttons - 1 to keep the remainder from going negative: with three
      // buttons, 0 goes back to (0 + 2) % 3 = 2.
      box.selected = (box.selected + (back ? buttons - 1 : 1)) % buttons;
    } else if (box.hasField && key.vk == vk::kBack) {
      // Decoding first makes Backspace remove a whole character; dropping one byte could leave
      // broken UTF-8.
      Text field = Decode(box.field);
      if (!field.empty()) field.pop_back();
      box.field = platform::EncodeUtf8(field);
    } else if (box.hasField && key.ch >= 32 && !(key.flags & screen::kKeyCtrl) && key.ch != 127) {
      platform::AppendUtf8(box.field, key.ch);
    } else {
      continue;
    }
    Draw(box);
  }
  return result;
}

void ConsoleDialogs::ShowMessage(const std::string& text, const std::string& caption) {
  DialogBox box{caption, {text}, false, {}, {"OK"}, 0};
  Run(box);
}

bool ConsoleDialogs::AskYesNo(const std::string& text, const std::string& caption) {
  DialogBox box{caption, {text}, false, {}, {"Да", "Нет"}, 0};
  // The -1 of an ending program counts as "no".
  return Run(box) == 0;
}

bool ConsoleDialogs::AskPassword(std::string& password) {
  DialogBox box{kPasswordCaption, {}, true, {}, {"OK", "Отмена"}, 0};
  // On refusal or program end the caller's password is left as it was.
  if (Run(box) != 0) return false;
  password = box.field;
  return true;
}

void ConsoleDialogs::ShowReconnect(terminal::session::ReconnectDialog& dialog) {
  using terminal::session::ReconnectDialog;
  DialogBox box;
  box.caption = ReconnectDialog::kCaption;
  auto fill = [&dialog](DialogBox& b) {
    b.lines = {ReconnectDialog::kHeadline,
               std::string(ReconnectDialog::kStatusLabel) + dialog.status(),
               std::string(ReconnectDialog::kAttemptsLabel) + " " + dialog.attemptsText()};
    if (dialog.buttonsVisible())
      b.buttons = {ReconnectDialog::kNowButton, ReconnectDialog::kCancelButton};
    else
      b.buttons.clear();
  };
  fill(box);
  // Before a blocking attempt the dialog says what it is doing.
  dialog.OnChanged([&] {
    fill(box);
    Draw(box);
  });
  while (!dialog.closed()) {
    const int pressed = Run(box, [&](DialogBox& b) {
      if (dialog.timerRunning()) dialog.Tick();
      fill(b);
      // Closing the dialog during a tick makes Run return -1; the check after Run keeps that from
      // being taken for a cancel.
      return !dialog.closed();
    });
    if (dialog.closed()) break;
    if (pressed == 0) {
      dialog.DoNow();
    } else {
      // Reached by the refusing button and also by -1 from an ending program, which thus cancels
      // the reconnection.
      dialog.Cancel();
    }
    fill(box);
  }
  dialog.OnChanged({});
}

}  // namespace terminal::console
