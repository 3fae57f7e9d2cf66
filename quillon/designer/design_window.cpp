/*
 * Builds the designer window around the report engine's designer and links its tool bars, property
 * editor and main table box to it. A change of main table asks makeSource for a new data source
 * and marks the report modified. Saving goes out through onSave and closing through closed(), so
 * the owner decides what either one means; document() and mainTable() give it the state to store.
 */
#include "quillon/designer/design_window.h"

#include <KReportDataSource>
#include <KPropertyEditorView>
#include <KReportDesigner>
#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>

#include "quillon/common/dot_matrix.h"

namespace quillon {

TDesignWindow::TDesignWindow(const QDomElement& content, const QStringList& tables, const QString& mainTable,
                             std::function<KReportDataSource*(const QString&)> makeSource)
    : designer_(new KReportDesigner(this, content)), tables_(new QComboBox(this)) {
  setWindowTitle("Quillon - Дизайнер шаблонов печатных форм");
  resize(1100, 800);
  setCentralWidget(designer_);

  QToolBar* file = addToolBar("Файл");
  QAction* save = file->addAction("Сохранить");
  save->setShortcut(QKeySequence::Save);
  // onSave is looked up at each click, so the owner may set it after construction.
  connect(save, &QAction::triggered, this, [this] {
    if (onSave) onSave();
  });
  file->addAction("Закрыть", this, &QWidget::close);
  file->addSeparator();
  file->addWidget(new QLabel(" Главная таблица: ", this));
  tables_->addItems(tables);
  file->addWidget(tables_);
  // Chosen before the signal is connected, so the initial choice neither marks the report modified
  // nor builds a second data source.
  setMainTable(mainTable);
  // Asks the box and not the parameter: if the given table isn't listed, the box keeps its own
  // choice, and source and box must agree.
  designer_->setDataSource(makeSource(this->mainTable()));
  // makeSource is captured by value because the connection outlives the constructor.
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
  // Movable alone: the user can neither close nor float the panel.
  dock->setFeatures(QDockWidget::DockWidgetMovable);
  addDockWidget(Qt::LeftDockWidgetArea, dock);  // the page may be wider than the screen
  auto showProperties = [this, properties] {
    KPropertySet* set = designer_->selectedItemPropertySet();
    properties->changeSet(set ? set : designer_->propertySet());
  };
  connect(designer_, &KReportDesigner::propertySetChanged, this, showProperties);
  // The signal reports later changes, so the first set is shown by hand.
  showProperties();
}

QDomElement TDesignWindow::document() const { return designer_->document(); }
QString TDesignWindow::mainTable() const { return tables_->currentText(); }

void TDesignWindow::setMainTable(const QString& table) {
  // MatchFixedString compares whole names without regard to letter case, so "orders" finds
  // "Orders"; an unknown name leaves the choice as it was.
  const int i = tables_->findText(table, Qt::MatchFixedString);
  if (i >= 0) tables_->setCurrentIndex(i);
}

void TDesignWindow::ShowDotMatrixNote() {
  statusBar()->addPermanentWidget(new QLabel(
      QString("Отчёт для матричного принтера: текст печатается по сетке %1 знаков и %2 строк на дюйм, %3 строк "
              "на странице")
          .arg(kDotMatrixCharsPerInch)
          .arg(kDotMatrixLinesPerInch)
          .arg(kDotMatrixPageLines),
      this));
}

void TDesignWindow::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  // Sent while the window is still handling its close event, so a receiver that deletes the window
  // needs a queued connection.
  emit closed();
}

}  // namespace quillon
