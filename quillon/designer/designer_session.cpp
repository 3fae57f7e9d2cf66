/*
 * Runs one designer session on Qt's event loop, from the status form to the clean-up. Start defers
 * Run, which checks the version, unpacks the description, builds the local tables and opens the
 * design window; that window's save, preview and close then call back into the session. Saving and
 * ending both go through Signal, which waits in a nested event loop, so other slots can run while
 * Save or DesignClosed is still on the stack. Once the version check has passed, closing Form1 is
 * what removes the files and emits finished.
 */
#include "quillon/designer/designer_session.h"

#include <KReportDesigner>
#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>

#include "quillon/common/report_job.h"
#include "quillon/preview/preview_source.h"
#include "quillon/preview/preview_window.h"

#include "quillon/designer/design_data_source.h"
#include "quillon/designer/design_tables.h"
#include "quillon/designer/design_window.h"
#include "quillon/designer/status_forms.h"

namespace quillon {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Modal: it returns only when the user has dismissed the box, so the caller's next step waits for
// that.
void Message(const QString& text) {
  QMessageBox::information(nullptr, QApplication::applicationName(), text);
}

}  // namespace

DesignerSession::DesignerSession(DesignerArgs args, std::string folder)
    : args_(std::move(args)), folder_(std::move(folder)), form1_(new TForm1), form2_(new TForm2) {
  connect(form1_.get(), &TStatusForm::closed, this, [this] {
    if (!started_) return;
    // Unsaved edits are asked about first; "Отмена" goes on designing.
    if (design_ && design_->isVisible() && !design_->close()) {
      // close() returned false because the window refused, so Form1, which is already closed, has
      // to come back.
      form1_->show();
      return;
    }
    RemoveFiles();
    emit finished();
  });
}

// Defined here, where the forms and the window are complete types; the header only declares them,
// and unique_ptr needs the full type to delete.
DesignerSession::~DesignerSession() = default;

void DesignerSession::Start() {
  form1_->show();
  // Run waits for the event loop, so finished() is not emitted from inside Start, even when the
  // version check fails.
  QTimer::singleShot(0, this, &DesignerSession::Run);
}

void DesignerSession::Run() {
  // The version is checked before any file is touched.
  if (const auto message = CheckDesignerVersion(folder_, args_.systemVersion)) {
    Message(Q(*message));
    emit finished();
    return;
  }
  std::error_code ec;
  // The error code form does not throw for a failed creation, which matters because this line
  // stands outside the try block.
  std::filesystem::create_directory(DatabaseFolder(), ec);
  // Set before LoadInfo, so that closing Form1 after a failure halfway still removes what was
  // made.
  started_ = true;
  const QString version = Q(DesignerVersionText(args_.systemVersion));
  form1_->Label3->setText(version);
  form2_->Label3->setText(version);
  try {
    LoadInfo();
    CreateDb();
  } catch (const std::exception& e) {
    // Form1 stays with "Прервать", which ends the program and removes the files.
    QMessageBox::critical(form1_.get(), QApplication::applicationName(), Q(e.what()));
    return;
  }
  Design();
}

void DesignerSession::LoadInfo() {
  // CreateDb reads the unpacked description twice, for the tables and for the variables, so this
  // has to run first.
  ExtractDescription(folder_, args_.dataFile, kDesignDescriptionFile);
}

void DesignerSession::CreateDb() {
  const Description description = ReadDescription(folder_, kDesignDescriptionFile);
  dotMatrix_ = description.dotMatrix;
  CreateDesignTables(DatabaseFolder(), description.tables);
  // The designer sees the tables as they were created.
  tables_.clear();
  for (const TableInfo& t : description.tables) {
    TableInfo created{t.name, 0, {}};
    for (const auto& [name, type] : DesignTableFields(DatabaseFolder(), t.name)) {
      // Columns fold into two kinds: a type equal to that of a number column stays a number, and
      // every other type is offered as text.
      const long code = type == DesignFieldType(kNumberColumn) ? kNumberColumn : kTextColumn;
      created.columns.push_back({name, code, KindOfType(code)});
    }
    tables_.push_back(created);
  }
  // A missing template file is normal and leaves this empty form; one that exists but cannot be
  // loaded throws, which Run reports.
  form_ = EmptyFormTemplate();
  const QString templatePath = Q(folder_ + args_.templateFile);
  if (QFileInfo::exists(templatePath)) {
    QString error;
    if (!LoadFormTemplate(templatePath, form_, error))
      throw std::runtime_error(error.toStdString());
  }
  savedText_ = form_.bytes;
  variables_ = LoadReportVariables(folder_, kDesignDescriptionFile);
}

void DesignerSession::Design() {
  QStringList names;
  for (const TableInfo& t : tables_) names << Q(t.name);
  // The lambda reads tables_ and variables_ whenever the window asks for a data source, so both
  // must stay filled while the window lives.
  design_ = std::make_unique<TDesignWindow>(form_.Parts(), names, [this](const QString& main) {
    return new DesignDataSource(tables_, main.toStdString(), variables_);
  });
  design_->onSave = [this] { return Save(); };
  design_->onPreview = [this] { Preview(); };
  if (dotMatrix_) design_->ShowDotMatrixNote();
  // Queued, because DesignClosed destroys the window; a direct call would delete it inside its own
  // signal.
  connect(design_.get(), &TDesignWindow::closed, this, &DesignerSession::DesignClosed,
          Qt::QueuedConnection);
  design_->show();
}

void DesignerSession::DesignClosed() {
  // Signal runs an event loop, so another closed event can arrive while this one is waiting; it
  // must not send '0' again.
  if (ended_) return;
  ended_ = true;
  form1_->Label2->setText("Статус: ожидание сервера...");
  Signal('0', false);
  design_.reset();
  QCoreApplication::processEvents();
  form1_->close();
}

bool DesignerSession::Save() {
  // Without an edit since the last save the file gets the same bytes again.
  const QByteArray text = design_->isModified() || savedText_.isEmpty()
                              ? FormTemplateText(design_->parts())
                              : savedText_;
  QString error;
  if (!WriteFormTemplate(Q(folder_ + args_.templateFile), text, error)) {
    QMessageBox::critical(design_.get(), QApplication::applicationName(), error);
    return false;
  }
  // Reached only after a successful write; a failed one keeps the old bytes and the modified mark.
  savedText_ = text;
  design_->markSaved();
  // The template is already on disk, so a signal that fails or is aborted does not change the
  // result.
  Signal('1', true);
  return true;
}

void DesignerSession::Preview() {
  // The print data is linked into a folder of its own with the template as
  // it is now, so that nothing of the preview lands in the program's folder.
  QTemporaryDir place;
  const std::string folder = place.path().toStdString() + "/";
  const QString templatePath = place.filePath("preview.qpf");
  std::error_code ec;
  if (place.isValid())
    std::filesystem::create_symlink(folder_ + args_.dataFile, folder + args_.dataFile, ec);
  QString error;
  if (!place.isValid() || ec) {
    error = QString("Не удается создать временную папку для просмотра: %1")
                .arg(Q(ec ? ec.message() : place.errorString().toStdString()));
  } else if (WriteFormTemplate(templatePath, FormTemplateText(design_->parts()), error)) {
    try {
      auto job = ReportJob::Prepare({folder, folder, args_.dataFile, "preview.ini"}, templatePath);
      auto source = MakeReportSource(*job, Q(args_.templateFile));
      TPreviewForm preview(*source, QString("Просмотр: %1").arg(Q(args_.templateFile)),
                           design_.get());
      // exec blocks until the preview closes, so the job, the source and the temporary folder
      // outlive the window that uses them.
      preview.exec();
      return;
    } catch (const std::exception& e) {
      error = Q(e.what());
    }
  }
  QMessageBox::critical(design_.get(), QApplication::applicationName(), error);
}

void DesignerSession::Signal(char state, bool saving) {
  const std::string path = folder_ + kSyncFile;
  form2_->show();
  const SignalResult result = WriteSyncState(path, state);
  if (result != SignalResult::Written) {
    Message(Q(SyncFailureMessage(result, saving)));
    form2_->close();
    return;
  }
  QEventLoop waiting;
  QTimer tick;
  connect(&tick, &QTimer::timeout, &waiting, [&] {
    if (!form2_->isVisible()) return waiting.quit();
    // The write above replaced any earlier '6', so one read now answers this signal.
    if (ReadSyncState(path) == '6') {
      form2_->close();
      waiting.quit();
    }
  });
  QMetaObject::Connection closed =
      connect(form2_.get(), &TStatusForm::closed, &waiting, &QEventLoop::quit);
  tick.start(100);
  waiting.exec();
  disconnect(closed);
}

void DesignerSession::RemoveFiles() {
  // Errors are ignored file by file, so one that was never made does not stop the rest. The
  // template goes too, so the partner has to read it before it answers the end signal.
  std::error_code ec;
  for (const std::string& name : {args_.dataFile, std::string(kDesignDescriptionFile),
                                  args_.templateFile, std::string(kSyncFile)})
    std::filesystem::remove(folder_ + name, ec);
  std::filesystem::remove_all(DatabaseFolder(), ec);
}

}  // namespace quillon
