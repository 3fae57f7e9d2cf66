// pavane: the printer-selection program. The terminal and the preview
// program start it with the settings key and wait for its end; the result
// comes back through the settings store.
#include <QApplication>
#include <QPrinterInfo>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "pavane/pavane_args.h"
#include "pavane/pavane_dialogs.h"
#include "pavane/pavane_form.h"
#include "pavane/pavane_start.h"
#include "platform/info_options.h"
#include "platform/settings_store.h"
#include "qtsupport/qt_translations.h"
#include "qtsupport/quiet_x_errors.h"

namespace {

constexpr char kVersion[] = "3.7";
constexpr platform::UsageText kUsage = {
    "Использование: pavane МЬЮТЕКС ПРОТОКОЛ РАЗДЕЛ_НАСТРОЕК [ЗАГОЛОВОК [РЕЖИМ]]\n"
    "Выбор принтера и стиля печати перед заданием; терминал и программа\n"
    "просмотра запускают её сами и ждут её конца.\n"
    "  --help     эта справка\n"
    "  --version  версия программы\n",
    "Usage: pavane MUTEX PROTOCOL SETTINGS_KEY [TITLE [MODE]]\n"
    "Chooses the printer and the print style before a print job; the terminal\n"
    "and the preview program start it themselves and wait for its end.\n"
    "  --help     this help\n"
    "  --version  the program's version\n"};

}  // namespace

int main(int argc, char** argv) {
  if (platform::AnswerInfoOption(argc, argv, "pavane", kVersion, kUsage)) return 0;
  // Taken before QApplication, which removes the arguments it knows.
  const std::vector<std::string> words(argv + 1, argv + argc);
  const auto args = pavane::ParsePavaneArgs(words);
  if (!args) return 0;
  std::unique_ptr<platform::NamedMutex> watched;
  if (!pavane::CallerHoldsMutex(*args, watched)) return 0;

  QApplication app(argc, argv);
  qtsupport::DropHarmlessXErrors();
  QApplication::setApplicationName(QStringLiteral("Pavane"));
  QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
  // The standard dialogs (font, page setup, file) speak Russian as the form does.
  qtsupport::InstallQtTranslations();
  pavane::PavaneDialogs dialogs;

  std::vector<std::string> printers;
  for (const QString& name : QPrinterInfo::availablePrinterNames())
    printers.push_back(name.toStdString());
  const std::string error = pavane::StartError(*args, printers);
  if (!error.empty()) {
    dialogs.ShowError(nullptr, QString::fromStdString(error));
    return 0;
  }

  try {
    platform::SettingsStore store;
    platform::RegIni ini(store, args->settingsKey);
    pavane::TPForm form(*args, ini, std::move(watched), dialogs);
    QObject::connect(&form, &pavane::TPForm::programEnded, &app, [] { QCoreApplication::exit(0); });
    form.show();
    app.exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pavane: %s\n", e.what());
    dialogs.ShowError(nullptr, QString::fromUtf8(e.what()));
  }
  return 0;
}
