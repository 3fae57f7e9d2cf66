// The preview program's controller: it loads the text, keeps the print
// style and the page table, and carries the handlers of the preview
// service's events (draw, printer setup, styles, save, export, help) and
// the watch of the starting terminal.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/named_mutex.h"
#include "platform/settings_store.h"
#include "print/qt/qt_printer_device.h"
#include "vidette/preview_form.h"
#include "vidette/print_service.h"
#include "vidette/start_settings.h"
#include "vidette/text_pages.h"

namespace vidette {

// Loads the text file; false when it cannot be read. Deletes it afterwards
// unless keepFile is set (a failure to delete is ignored).
bool LoadPrintFile(const StartSettings& settings, TextLines& lines);

// The file of the printer-selection program and the help page.
inline constexpr const char* kPavaneProgram = "Pavane.exe";
inline constexpr const char* kHelpPage = "Vidette.htm";
inline constexpr const char* kDocumentName = "Morva.doc";

// The help page: beside the program (programDir, ending with '/') when it is
// there, else in the installation's documents (docDir, likewise), where the
// package puts it.
std::string HelpPagePath(const std::string& programDir, const std::string& docDir);

class TfmPreview : public QObject {
  Q_OBJECT

 public:
  // The window exists already and becomes the service's; lines are the
  // loaded text.
  TfmPreview(const StartSettings& settings, TextLines lines, TPreviewForm& window,
             platform::SettingsStore& store, print::QtPrinterDevice& printer);
  ~TfmPreview() override;

  TPrintService& PrintService() { return *service_; }
  TextPages& Text() { return text_; }
  bool MetricsStale() const { return metricsStale_; }

  // The handlers of the service's events.
  void PrintServiceDraw(TPrintService* sender, QPainter& canvas, int pageNumber,
                        TDrawTarget target);
  void PrintServiceSetupChange(QObject* sender);
  void MorvaStyles(QObject* sender);
  void Save(QObject* sender);
  void Word(QObject* sender);
  void Help(QObject* sender);

  // Writes the text to path; an existing file is replaced only after "Да".
  // False when nothing was written.
  bool SaveTo(const QString& path);
  // Writes the export document and opens it; returns its path.
  QString ExportDocument();
  void UpdateStatusPanels();
  // The printer-selection program's arguments, as its command line
  // "Pavane.exe NOSINHRO <version> <key with '~'> "Параметры печати" 2"
  // gives them; MorvaStyles starts it with exactly these, so nothing in the
  // version or the key can split into further arguments.
  std::vector<std::string> StylesArguments() const;

  // What a test or a different installation puts in place of the defaults:
  // the printer-selection program word, the help page path, and the save
  // dialog (returns the chosen name, empty for Cancel).
  std::string pavaneProgram = kPavaneProgram;
  QString helpPage;
  std::function<QString(QWidget* parent)> chooseSaveFile;

 private:
  void SetDefaults();
  void ReadStyle();
  void Rebuild(QPrinter& printer);
  void Timer1Timer();

  StartSettings settings_;
  TPreviewForm& window_;
  platform::SettingsStore& store_;
  print::QtPrinterDevice& printer_;
  TextPages text_;
  bool metricsStale_ = true;
  std::unique_ptr<TPrintService> service_;
  std::unique_ptr<platform::NamedMutex> watch_;
  QTimer timer_;
};

}  // namespace vidette
