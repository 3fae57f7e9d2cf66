#include "tools/demo-host/demo_outputs.h"

#include "platform/codepage.h"

namespace demohost {
namespace {

const std::string kNul(1, '\0');

std::string Cmd(int code) { return kNul + char(code); }

std::string Cp866(const std::string& utf8) {
  return platform::FromUtf8(platform::CodePage::Cp866, utf8);
}
std::string Utf8(const std::string& cp866) {
  return platform::ToUtf8(platform::CodePage::Cp866, cp866);
}

// Print and file data travel up to a NUL; the bytes 0 and 1 are escaped as
// 0x01 followed by the byte + 100.
std::string Escaped(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b <= 1) {
      out.push_back('\x01');
      out.push_back(static_cast<char>(b + 100));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool IsStatus(const std::string& r) { return r == "0" || r == "1" || r == "2"; }

// The invoice, in code page 866 with single and double box lines.
std::vector<std::string> InvoicePage() {
  return {
      "                СЧЁТ № 1284 от 21 декабря",
      "",
      "Поставщик:  ООО Северный лес, Архангельск",
      "Покупатель: ООО Хлебный дом, Калуга",
      "",
      "╔════╤══════════════════════════╤════════╤════════════╗",
      "║ №  │ Наименование             │ Кол-во │ Сумма, руб.║",
      "╟────┼──────────────────────────┼────────┼────────────╢",
      "║ 1  │ Доска обрезная 50x150    │   12   │  86 400,00 ║",
      "║ 2  │ Брус 100x100             │    4   │  31 200,00 ║",
      "║ 3  │ Доставка                 │    1   │   3 500,00 ║",
      "╚════╧══════════════════════════╧════════╧════════════╝",
      "",
      "Итого к оплате: 121 100,00 руб.",
  };
}

}  // namespace

const char* const kInvoiceStyle =
    "FONT_NAME=Liberation Mono#FONT_SIZE=10#TRANSLATE_PRINTING=1#FONT_CHARSET=204#COPIES=1#"
    "UP_BOUND=15#LEFT_BOUND=20#DOWN_BOUND=15#ORIENTATION=0";

std::string PrintInvoice(DemoLink& link) {
  // The title and the style go in the host's code page; the style is ASCII.
  link.send(Cmd(12) + Cp866("Счёт 1284") + '\x1b' + kInvoiceStyle + kNul);
  // The printer-selection program may be open for as long as the user
  // likes.
  const auto opened = link.reply(
      [](const std::string& r) { return r == "2" || r.rfind("1FONT_NAME=", 0) == 0; }, 600);
  if (!opened) return "Терминал не ответил на открытие печати.";
  if (*opened == "2") return "Печать не открыта: отменена или принтера нет.";

  std::string page;
  for (const std::string& line : InvoicePage()) page += Cp866(line) + "\r\n";
  link.send(Cmd(32) + Escaped(page) + kNul);
  link.send(Cmd(55));  // page eject
  link.send(Cmd(32) +
            Escaped(Cp866("Приложение к счёту № 1284\r\n\r\nОплата в течение 5 банковских дней.")) +
            kNul);
  link.send(Cmd(13));
  return "Счёт отправлен на печать: две страницы.";
}

FileRoundTrip LocalFileRoundTrip(DemoLink& link) {
  const std::string name = "halden-demo.txt";  // no folder: the temporary folder
  FileRoundTrip result;
  auto status = [&](int timeout) { return link.reply(IsStatus, timeout); };

  link.send(Cmd(41) + 'W' + name + kNul);
  auto opened = status(10);
  if (!opened || *opened != "1") {
    result.status = "Файл " + name + " не создан.";
    return result;
  }
  link.send(Cmd(43) + Cp866("Строка, записанная хостом") + kNul);
  link.send(Cmd(42) + '\x01' + '\x00');
  // Aligned records: "Итого" right-aligned in 12, "руб." left-aligned in 8.
  const std::string total = Cp866("Итого"), rub = Cp866("руб.");
  std::string records;
  records += char(total.size() + 2) + std::string(1, '\x01') + char(12 - total.size()) + total;
  records += char(rub.size() + 2) + std::string(1, '\x02') + char(8 - rub.size()) + rub;
  link.send(Cmd(47) + char(records.size() % 255) + char(records.size() / 255) + records);
  const auto written = status(10);
  link.send(Cmd(44));

  link.send(Cmd(40) + name + kNul);
  const auto probe = status(10);
  link.send(Cmd(41) + 'R' + name + kNul);
  opened = status(10);
  if (!opened || *opened != "1") {
    result.status = "Файл " + name + " не открылся для чтения.";
    return result;
  }
  for (int i = 0; i < 10; ++i) {
    link.send(Cmd(45) + "80" + kNul);
    const auto line = link.reply(
        [](const std::string& r) { return !r.empty() && (r[0] == '0' || r[0] == '1'); }, 10);
    if (!line || (*line)[0] == '0') break;
    result.lines.push_back(Utf8(line->substr(1)));
  }
  link.send(Cmd(44));
  result.status = std::string(written && *written == "1" ? "Записи выровнены" : "Ошибка записи") +
                  "; файл " + (probe && *probe == "2" ? "найден" : "не найден") +
                  "; прочитано строк: " + std::to_string(result.lines.size()) + ".";
  return result;
}

const char* const kDemoProgram = "xmessage";
// Its international mode draws the text in the locale's encoding (UTF-8)
// with a font set; without it a C.UTF-8 session shows the Cyrillic bytes
// as Latin-1 characters. The command line is split at blanks, so the option
// travels in the program's part: blanks of the arguments become '~'.
const char* const kDemoProgramCommand = "xmessage -xrm *international:true";
const char* const kDemoProgramArguments = "Программа запущена хостом";

std::string StartProgram(DemoLink& link) {
  // Blanks of the arguments reach the program as '~'; the terminal adds the
  // name of its synchronisation mutex.
  // Program names and arguments are Windows texts (code page 1251).
  link.send(Cmd(53) + kDemoProgramCommand + '\x1b' +
            platform::FromUtf8(platform::CodePage::Cp1251, kDemoProgramArguments) + kNul);
  return std::string("Запущена программа ") + kDemoProgram + " на рабочем месте.";
}

}  // namespace demohost
