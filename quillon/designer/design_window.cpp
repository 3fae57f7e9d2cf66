#include "quillon/designer/design_window.h"

#include <KPropertyEditorView>
#include <KReportDataSource>
#include <KReportDesigner>
#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>

#include "quillon/common/dot_matrix.h"

namespace quillon {

TDesignWindow::TDesignWindow(const QDomElement& content, const QStringList& tables,
                             const QString& mainTable,
                             std::function<KReportDataSource*(const QString&)> makeSource)
    : designer_(new KReportDesigner(this, content)), tables_(new QComboBox(this)) {
  setWindowTitle("Quillon - Дизайнер шаблонов печатных форм");
  resize(1100, 800);
  setCentralWidget(designer_);

  QToolBar* file = addToolBar("Файл");
  QAction* save = file->addAction("Сохранить");
  save->setShortcut(QKeySequence::Save);
  connect(save, &QAction::triggered, this, [this] {
    if (onSave) onSave();
  });
  file->addAction("Закрыть", this, &QWidget::close);
  file->addSeparator();
  file->addWidget(new QLabel(" Главная таблица: ", this));
  tables_->addItems(tables);
  file->addWidget(tables_);
  setMainTable(mainTable);
  designer_->setDataSource(makeSource(this->mainTable()));
  connect(tables_, &QComboBox::currentTextChanged, this, [this, makeSource](const QString& table) {
    designer_->setDataSource(makeSource(table));
    designer_->setModified(true);
  });

  QToolBar* edit = addToolBar("Правка");
  for (QAction* a : designer_->designerActions()) edit->addAction(a);

  addToolBarBreak();
  QToolBar* items = addToolBar("Объекты");
  auto* group = new QActionGroup(this);
  const QList<QAction*> itemActions = KReportDesigner::itemActions(group);
  for (QAction* a : itemActions) items->addAction(a);
  designer_->plugItemActions(itemActions);

  // The properties of the selected item (its field among them), or of the
  // report when none is selected.
  auto* properties = new KPropertyEditorView(this);
  properties->setMinimumWidth(300);
  auto* dock = new QDockWidget("Свойства", this);
  dock->setWidget(properties);
  dock->setFeatures(QDockWidget::DockWidgetMovable);
  addDockWidget(Qt::LeftDockWidgetArea, dock);  // the page may be wider than the screen
  auto showProperties = [this, properties] {
    KPropertySet* set = designer_->selectedItemPropertySet();
    properties->changeSet(set ? set : designer_->propertySet());
  };
  connect(designer_, &KReportDesigner::propertySetChanged, this, showProperties);
  showProperties();
  designer_->setModified(false);  // setting up is no edit
}

QDomElement TDesignWindow::document() const { return designer_->document(); }
QString TDesignWindow::mainTable() const { return tables_->currentText(); }

void TDesignWindow::setMainTable(const QString& table) {
  const int i = tables_->findText(table, Qt::MatchFixedString);
  if (i >= 0) tables_->setCurrentIndex(i);
}

void TDesignWindow::ShowDotMatrixNote() {
  statusBar()->addPermanentWidget(
      new QLabel(QString("Отчёт для матричного принтера: текст печатается по сетке %1 знаков и %2 "
                         "строк на дюйм, %3 строк "
                         "на странице")
                     .arg(kDotMatrixCharsPerInch)
                     .arg(kDotMatrixLinesPerInch)
                     .arg(kDotMatrixPageLines),
                 this));
}

void TDesignWindow::closeEvent(QCloseEvent* event) {
  if (designer_->isModified() && !AskToSave()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
  emit closed();
}

bool TDesignWindow::AskToSave() {
  QMessageBox box(QMessageBox::Question, windowTitle(), "Шаблон изменён. Сохранить изменения?",
                  QMessageBox::NoButton, this);
  QPushButton* save = box.addButton("Сохранить", QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton("Не сохранять", QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton("Отмена", QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == discard) return true;
  if (box.clickedButton() != save) return false;
  if (onSave) onSave();
  return !designer_->isModified();  // a save that failed keeps the window open
}

}  // namespace quillon
