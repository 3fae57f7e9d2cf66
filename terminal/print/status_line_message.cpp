/*
 * Turns the code of a misplaced print or file command into a Russian message and shows it briefly
 * on the terminal's bottom row. ShowOutputError is the way in: it writes the message to standard
 * error as UTF-8, then hands a row fitted to the screen's width to the OutputErrorScreen.
 * ScreenOutputError saves the row's cells, overwrites them, redraws, and puts them back with a
 * second redraw.
 */
#include "terminal/print/status_line_message.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "terminal/screen/screen_model.h"

namespace terminal::print {

const char* OutputErrorMessage(int code) {
  switch (code) {
    case 12: return "Повторное открытие вывода на принтер";
    case 13: return "Повторное выключение вывода на принтер";
    case 32: return "Печать на неоткрытый принтер";
    case 41: return "Повторное открытие файла";
    case 42: return "Перевод строки в неоткрытом файле";
    case 43: return "Вывод строки в неоткрытый файл";
    case 44: return "Закрытие неоткрытого файла";
    case 45: return "Чтение из неоткрытого файла";
    case 47: return "Вывод строки с выравниванием в неоткрытый файл";
    case 55: return "Выброс страницы на неоткрытом принтере";
    default: return "";
  }
}

std::string ComposeOutputErrorRow(int code, int columns) {
  if (columns < 0) columns = 0;
  // Converted before cutting: in code page 866 one byte is one column, while a cut in UTF-8 could
  // split a Cyrillic letter.
  std::string message = platform::FromUtf8(platform::CodePage::Cp866, OutputErrorMessage(code));
  // The message takes what "Error:" leaves of the row.
  const std::size_t room = columns > 6 ? static_cast<std::size_t>(columns - 6) : 0;
  if (message.size() > room) message.resize(room);
  std::string row = "Error:" + message;
  // Pads or cuts as needed: 80 columns get trailing blanks, 4 columns leave "Erro".
  row.resize(static_cast<std::size_t>(columns), ' ');
  return row;
}

void ShowOutputError(int code, OutputErrorScreen* screen) {
  std::fprintf(stderr, "Error:%s\n", OutputErrorMessage(code));
  if (screen) screen->FlashBottomRow(ComposeOutputErrorRow(code, screen->Columns()));
}

ScreenOutputError::ScreenOutputError(screen::ScreenModel& screen, std::function<void()> redraw)
    : screen_(screen), redraw_(std::move(redraw)) {}

int ScreenOutputError::Columns() { return screen_.screen_cols(); }

void ScreenOutputError::FlashBottomRow(const std::string& row866) {
  std::vector<screen::FCHAR_INFO> saved;
  int cols, row;
  {
    // The copy and the message go in together, so the window never draws a
    // half-written row.
    std::lock_guard<screen::ScreenLock> g(screen_.screen_lock());
    cols = screen_.screen_cols();
    row = screen_.screen_rows() - 1;
    saved.reserve(static_cast<std::size_t>(cols));
    // Whole cells are kept, so colours return along with the characters.
    for (int x = 0; x < cols; ++x) saved.push_back(screen_.cell(x, row));
    screen_.put_string(0, row, reinterpret_cast<const std::uint8_t*>(row866.data()),
                       static_cast<int>(row866.size()), 7);
    screen_.invalidate_rect(0, row, cols - 1, row);
  }
  // Called with the lock released: the redraw waits for the window thread, which could not finish
  // if it needed a lock held here.
  if (redraw_) redraw_();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  {
    std::lock_guard<screen::ScreenLock> g(screen_.screen_lock());
    for (int x = 0; x < cols; ++x) screen_.set_cell(x, row, saved[static_cast<std::size_t>(x)]);
    screen_.invalidate_rect(0, row, cols - 1, row);
  }
  if (redraw_) redraw_();
}

}  // namespace terminal::print
