/*
 * Ties the loaded text, the stored print style, the printer and the preview window together
 * through the callbacks of a print service. A change of style or printer setup only marks the
 * measures as stale; the next draw measures and cuts the pages again before it paints. Save,
 * export, styles and help run from the same service's events. A timer watches the mutex of the
 * starting terminal and ends the program once it can be taken or is not there.
 */
#include "vidette/preview_controller.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/document_association.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "print/style/style_layout.h"
#include "vidette/dialix.h"
#include "vidette/messages.h"
#include "vidette/odt_export.h"
#include "vidette/read_print_style.h"

namespace vidette {

bool LoadPrintFile(const StartSettings& settings, TextLines& lines) {
  if (!ReadTextFile(settings.textFile, lines)) return false;
  // Deleted only after the lines are in memory, so a failed read leaves the file in place.
  if (!settings.keepFile) std::remove(settings.textFile.c_str());
  return true;
}

std::string HelpPagePath(const std::string& programDir, const std::string& docDir) {
  const std::string beside = programDir + kHelpPage;
  // This overload does not throw; a failed check counts as absent, and the other path is returned
  // without a check.
  std::error_code ec;
  return std::filesystem::exists(beside, ec) ? beside : docDir + kHelpPage;
}

// The window, store and printer are kept by reference and must outlive this object. The handlers
// and the style are in place before ShowPreview, so that a draw from there on finds them.
TfmPreview::TfmPreview(const StartSettings& settings, TextLines lines, TPreviewForm& window,
                       platform::SettingsStore& store, print::QtPrinterDevice& printer)
    : settings_(settings),
      window_(window),
      store_(store),
      printer_(printer),
      text_(std::move(lines), settings.pageBreak) {
  helpPage =
      QString::fromStdString(HelpPagePath(platform::ExecutableDir(), platform::InstalledDocDir()));

  service_ = std::make_unique<TPrintService>(printer_.qprinter(), this);
  window_.SetService(service_.get());
  service_->AttachPreviewForm(&window_);
  service_->OnDraw = [this](TPrintService* s, QPainter& c, int page, TDrawTarget t) {
    PrintServiceDraw(s, c, page, t);
  };
  service_->OnPrinterSetupChange = [this](QObject* s) { PrintServiceSetupChange(s); };
  service_->OnPrintStyle = [this](QObject* s) { MorvaStyles(s); };
  service_->Onsave = [this](QObject* s) { Save(s); };
  service_->OnWord = [this](QObject* s) { Word(s); };
  service_->OnHelp = [this](QObject* s) { Help(s); };

  window_.SetZoom(kZoomPageWidth);
  SetDefaults();
  ReadStyle();
  metricsStale_ = true;
  service_->ShowPreview();

  if (!settings_.watchMutex.empty()) {
    ShowPlainMessage(QString::fromStdString(settings_.watchMutex));
    // For a name that does not exist watch_ stays empty, and the first tick then ends the program.
    if (platform::NamedMutex::Exists(settings_.watchMutex))
      watch_ = std::make_unique<platform::NamedMutex>(settings_.watchMutex);
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, [this] { Timer1Timer(); });
    timer_.start();
  }
}

// The window outlives the controller, so it must let go of the service before service_ is
// destroyed.
TfmPreview::~TfmPreview() {
  window_.SetService(nullptr);
  service_->AttachPreviewForm(nullptr);
}

void TfmPreview::SetDefaults() {
  window_.ToolAction("btnStyles")->setEnabled(!platform::ResolveProgram(pavaneProgram).empty());
  printer_.qprinter().setDocName(QString::fromLatin1(kDocumentName));
}

void TfmPreview::ReadStyle() {
  const platform::RegIni ini(store_, settings_.styleKey);
  text_.SetLayout(ReadPrintStyle(ini, false));
  ApplyPrintLayout(printer_, text_.layout());
}

// The measures come first, because the number of lines on a page depends on the line height. The
// flag is cleared before the count is passed on, so a draw set off by SetPageCount would not come
// back here.
void TfmPreview::Rebuild(QPrinter& printer) {
  text_.MeasurePrinter(printer);
  const int pages = text_.Paginate(printer);
  metricsStale_ = false;
  service_->SetPageCount(pages);
}

void TfmPreview::PrintServiceDraw(TPrintService*, QPainter& canvas, int pageNumber, TDrawTarget) {
  QPrinter& printer = printer_.qprinter();
  printer_.SetFont(text_.layout().font);
  if (metricsStale_) Rebuild(printer);
  UpdateStatusPanels();
  text_.DrawPage(canvas, pageNumber, printer.logicalDpiY());
}

void TfmPreview::PrintServiceSetupChange(QObject*) { metricsStale_ = true; }

void TfmPreview::UpdateStatusPanels() {
  const auto texts = StatusPanelTexts(text_.layout());
  // Text 0 goes to panel 1 and text 4 to panel 5; panel 0 is left alone.
  for (int i = 0; i < 5; ++i) window_.SetStatusText(i + 1, QString::fromStdString(texts[i]));
  window_.FitStatusPanels();
}

std::vector<std::string> TfmPreview::StylesArguments() const {
  return {pavaneProgram,
          "NOSINHRO",
          settings_.protocolVersion,
          print::style::BlanksToTildes(settings_.styleKey),
          "Параметры печати",
          "2"};
}

void TfmPreview::MorvaStyles(QObject*) {
  platform::LaunchOptions options;
  options.workingDir = platform::WorkingDir();
  options.wait = true;
  platform::LaunchResult result;
  // Waits for the end; a failure to start is not reported.
  platform::Process::Start(StylesArguments(), options, result);
  // The style is read again whatever the outcome, and the flag is set before the redraw so that
  // the pages are cut anew for it.
  ReadStyle();
  metricsStale_ = true;
  window_.ApplyZoom();
  service_->RedrawPage();
}

bool TfmPreview::SaveTo(const QString& path) {
  if (QFileInfo::exists(path)) {
    const int answer = RunDialix({QStringLiteral("Такой файл уже существует. Заменить?"),
                                  QStringLiteral("Предпросмотр"), QStringLiteral("Да_Нет"), 1, 2});
    // Both "Нет" and Esc return 2, so only an explicit "Да" goes on to write.
    if (answer != 1) return false;
  }
  if (!WriteTextFile(path.toStdString(), text_.lines()))
    throw std::runtime_error("Не удалось записать файл " + path.toStdString() + ": " +
                             std::strerror(errno));
  return true;
}

// The dialog's own overwrite question is switched off because SaveTo asks; otherwise the user
// would answer twice. An empty name means Cancel, and a write error passes out of here as an
// exception.
void TfmPreview::Save(QObject*) {
  QString path;
  if (chooseSaveFile)
    path = chooseSaveFile(&window_);
  else
    path = QFileDialog::getSaveFileName(
        &window_, QStringLiteral("Сохранить"), QStringLiteral("Morva.txt"),
        QStringLiteral("txt (*.txt);;Все файлы (*)"), nullptr, QFileDialog::DontConfirmOverwrite);
  if (!path.isEmpty()) SaveTo(path);
}

namespace {

// Opens the file with the desktop's application for its type; a message
// when there is none (noApplication) or it does not start.
void OpenWithDesktop(const QString& path, const QString& noApplication) {
  switch (platform::OpenWithAssociatedApplication(path.toStdString())) {
    case platform::OpenResult::Opened: return;
    case platform::OpenResult::NoApplication: ShowPlainMessage(noApplication); return;
    case platform::OpenResult::StartFailed:
      ShowPlainMessage(QStringLiteral("Не удалось запустить приложение для файла %1").arg(path));
      return;
  }
}

}  // namespace

QString TfmPreview::ExportDocument() {
  // Each export gets a folder of its own, so it cannot overwrite a document still open from an
  // earlier one.
  const QString path = NewExportFolder() + QStringLiteral("Morva.odt");
  WriteOdt(text_, path);
  OpenWithDesktop(path, QStringLiteral("Не найдено приложение для открытия документов "
                                       "OpenDocument (.odt). Документ сохранён в файле %1")
                            .arg(path));
  return path;
}

void TfmPreview::Word(QObject*) { ExportDocument(); }

void TfmPreview::Help(QObject*) {
  if (!QFileInfo::exists(helpPage)) {
    ShowPlainMessage(QStringLiteral("Не найден файл справки %1").arg(helpPage));
    return;
  }
  OpenWithDesktop(helpPage, QStringLiteral("Не найдено приложение для просмотра страниц HTML. "
                                           "Справка находится в файле %1")
                                .arg(helpPage));
}

void TfmPreview::Timer1Timer() {
  // A timeout means another holder still has the mutex, so the watch goes on. Gaining it, or
  // having no open mutex at all, falls through to the end.
  if (watch_ && watch_->IsOpen() && watch_->Wait(1) == platform::MutexWait::Timeout) return;
  // Stopped before the message, whose box may run an event loop in which further ticks would
  // arrive.
  timer_.stop();
  if (watch_ && watch_->Owned()) watch_->Release();
  ShowPlainMessage(QStringLiteral("With Morva"));
  window_.close();
  QCoreApplication::exit(0);
}

}  // namespace vidette
