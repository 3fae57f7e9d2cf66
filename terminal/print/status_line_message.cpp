#include "terminal/print/status_line_message.h"

#include <cstdio>

#include "platform/codepage.h"

namespace terminal {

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
  std::string message = platform::FromUtf8(platform::CodePage::Cp866, OutputErrorMessage(code));
  // The message takes what "Error:" leaves of the row.
  const std::size_t room = columns > 6 ? static_cast<std::size_t>(columns - 6) : 0;
  if (message.size() > room) message.resize(room);
  std::string row = "Error:" + message;
  row.resize(static_cast<std::size_t>(columns), ' ');
  return row;
}

void ShowOutputError(int code, OutputErrorScreen* screen) {
  std::fprintf(stderr, "Error:%s\n", OutputErrorMessage(code));
  if (screen) screen->FlashBottomRow(ComposeOutputErrorRow(code, screen->Columns()));
}

}  // namespace terminal
