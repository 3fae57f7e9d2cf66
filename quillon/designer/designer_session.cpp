#include "quillon/designer/designer_session.h"

#include <KReportDesigner>
#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>

#include "quillon/designer/design_data_source.h"
#include "quillon/designer/design_tables.h"
#include "quillon/designer/design_window.h"
#include "quillon/designer/status_forms.h"

namespace quillon {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

void Message(const QString& text) {
  QMessageBox::information(nullptr, QApplication::applicationName(), text);
}

}  // namespace

DesignerSession::DesignerSession(DesignerArgs args, std::string folder)
    : args_(std::move(args)), folder_(std::move(folder)), form1_(new TForm1), form2_(new TForm2) {
  connect(form1_.get(), &TStatusForm::closed, this, [this] {
    if (!started_) return;
    if (design_) design_->close();
    RemoveFiles();
    emit finished();
  });
}

DesignerSession::~DesignerSession() = default;

void DesignerSession::Start() {
  form1_->show();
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
  std::filesystem::create_directory(DatabaseFolder(), ec);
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
      const long code = type == DesignFieldType(kNumberColumn) ? kNumberColumn : kTextColumn;
      created.columns.push_back({name, code, KindOfType(code)});
    }
    tables_.push_back(created);
  }
  form_ = EmptyFormTemplate();
  const QString templatePath = Q(folder_ + args_.templateFile);
  if (QFileInfo::exists(templatePath)) {
    QString error;
    if (!LoadFormTemplate(templatePath, form_, error))
      throw std::runtime_error(error.toStdString());
  }
  variables_ = LoadReportVariables(folder_, kDesignDescriptionFile);
}

void DesignerSession::Design() {
  QStringList names;
  for (const TableInfo& t : tables_) names << Q(t.name);
  design_ = std::make_unique<TDesignWindow>(
      form_.content, names, form_.mainTable, [this](const QString& main) {
        return new DesignDataSource(tables_, main.toStdString(), variables_);
      });
  design_->onSave = [this] { Save(); };
  if (dotMatrix_) design_->ShowDotMatrixNote();
  connect(design_.get(), &TDesignWindow::closed, this, &DesignerSession::DesignClosed,
          Qt::QueuedConnection);
  design_->show();
}

void DesignerSession::DesignClosed() {
  if (ended_) return;
  ended_ = true;
  form1_->Label2->setText("Статус: ожидание сервера...");
  Signal('0', false);
  design_.reset();
  QCoreApplication::processEvents();
  form1_->close();
}

void DesignerSession::Save() {
  QString error;
  // The parts after the first are kept as they were.
  if (!SaveFormTemplate(Q(folder_ + args_.templateFile), design_->document(), design_->mainTable(),
                        form_.moreParts, error)) {
    QMessageBox::critical(design_.get(), QApplication::applicationName(), error);
    return;
  }
  design_->designer()->setModified(false);
  Signal('1', true);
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
  std::error_code ec;
  for (const std::string& name : {args_.dataFile, std::string(kDesignDescriptionFile),
                                  args_.templateFile, std::string(kSyncFile)})
    std::filesystem::remove(folder_ + name, ec);
  std::filesystem::remove_all(DatabaseFolder(), ec);
}

}  // namespace quillon
