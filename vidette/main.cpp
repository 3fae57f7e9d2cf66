// vidette: shows a print file page by page at printer scale, prints it,
// saves and exports it; or, with the silent switch, only prints it.
//
//   vidette FILE STYLE_KEY PROTOCOL [WATCH [TITLE [SILENT [KEEP [BREAK]]]]]
#include <QApplication>
#include <cstdio>

#include "platform/info_options.h"
#include "platform/paths.h"
#include "qtsupport/qt_translations.h"
#include "qtsupport/quiet_x_errors.h"
#include "vidette/messages.h"
#include "vidette/preview_controller.h"
#include "vidette/quiet_print.h"
#include "vidette/start_settings.h"

namespace {

constexpr platform::UsageText kUsage = {
    "Использование: vidette ФАЙЛ РАЗДЕЛ_НАСТРОЕК ПРОТОКОЛ [МЬЮТЕКС [ЗАГОЛОВОК [ТИХО [ОСТАВИТЬ "
    "[РАЗРЫВ]]]]]\n"
    "Просмотр файла печати по страницам в масштабе принтера, его печать,\n"
    "сохранение и выгрузка; терминал запускает программу сам.\n"
    "  --help     эта справка\n"
    "  --version  версия программы\n",
    "Usage: vidette FILE SETTINGS_KEY PROTOCOL [MUTEX [TITLE [QUIET [KEEP [BREAK]]]]]\n"
    "Shows a print file page by page at printer scale, prints, saves and\n"
    "exports it; the terminal starts the program itself.\n"
    "  --help     this help\n"
    "  --version  the program's version\n"};

}  // namespace

int main(int argc, char** argv) {
  if (platform::AnswerInfoOption(argc, argv, "vidette", HALDEN_VERSION, kUsage)) return 0;
  QApplication app(argc, argv);
  qtsupport::DropHarmlessXErrors();
  // Qt's own texts (print and file dialogs, buttons) in Russian.
  qtsupport::InstallQtTranslations();
  // The caption of the program's message boxes; window captions stay as
  // they are unless a title is given.
  QApplication::setApplicationName(QStringLiteral("Vidette"));

  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto settings = vidette::ParseStartArguments(args, &error);
  if (!settings) {
    std::fprintf(stderr, "vidette: %s\n", error.c_str());
    vidette::ShowApplicationError(QString::fromStdString(error));
    return 2;
  }
  const auto file = vidette::ResolveTextFile(settings->textFile, platform::WorkingDir());
  if (!file) return 0;  // nothing to show: the terminal may have removed it already
  settings->textFile = *file;
  // The application title: the desktop shows it after each window caption.
  if (!settings->title.empty())
    QApplication::setApplicationDisplayName(QString::fromStdString(settings->title));

  try {
    platform::SettingsStore store;
    print::QtPrinterDevice printer;
    if (settings->silent) return vidette::RunSilentPrint(*settings, store, printer);

    vidette::TPreviewForm window;
    window.showMaximized();
    vidette::TextLines lines;
    if (!vidette::LoadPrintFile(*settings, lines)) {
      vidette::ShowApplicationError(QStringLiteral("Не удалось прочитать файл %1")
                                        .arg(QString::fromStdString(settings->textFile)));
      return 1;
    }
    vidette::TfmPreview controller(*settings, std::move(lines), window, store, printer);
    return QApplication::exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vidette: %s\n", e.what());
    vidette::ShowApplicationError(QString::fromStdString(e.what()));
    return 1;
  }
}
