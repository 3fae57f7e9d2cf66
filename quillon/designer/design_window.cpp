/*
 * Shows the template's parts one at a time, each in its own engine designer inside stack_. A
 * designer is made when its part is first shown, and shown_ tells which part the toolbars, the
 * table box and the property panel refer to. Changing the table box gives the shown designer a new
 * data source and marks it modified. Saving and previewing are left to the onSave and onPreview
 * callbacks, while parts() collects the current state of the template.
 */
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
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>

#include "quillon/common/dot_matrix.h"
#include "quillon/designer/unedited_values.h"

namespace quillon {

TDesignWindow::TDesignWindow(const QVector<FormPart>& parts, const QStringList& tables,
                             std::function<KReportDataSource*(const QString&)> makeSource)
    : makeSource_(std::move(makeSource)),
      stack_(new QStackedWidget(this)),
      partBox_(new QComboBox(this)),
      tables_(new QComboBox(this)),
      properties_(new KPropertyEditorView(this)) {
  setWindowTitle("Quillon - Дизайнер шаблонов печатных форм");
  resize(1100, 800);
  setCentralWidget(stack_);
  tables_->addItems(tables);
  for (const FormPart& read : parts) {
    Part part;
    part.read = read;
    // A part that names no main table starts with the first one in the list, if there is one.
    part.mainTable =
        read.mainTable.isEmpty() && !tables.isEmpty() ? tables.first() : read.mainTable;
    parts_.push_back(part);
  }

  QToolBar* file = addToolBar("Файл");
  QAction* save = file->addAction("Сохранить");
  save->setShortcut(QKeySequence::Save);
  // The callback is tested at each click, so the owner may set it after construction.
  connect(save, &QAction::triggered, this, [this] {
    if (onSave) onSave();
  });
  file->addAction("Просмотр", this,
                  [this] {
                    if (onPreview) onPreview();
                  })
      ->setToolTip("Просмотр отчёта с данными для печати");
  file->addAction("Закрыть", this, &QWidget::close);
  file->addSeparator();
  file->addWidget(new QLabel(" Часть: ", this));
  partBox_->setObjectName("parts");
  for (int i = 0; i < parts_.size(); ++i) partBox_->addItem(QString("%1").arg(i + 1));
  partBox_->setEnabled(parts_.size() > 1);
  file->addWidget(partBox_);
  file->addWidget(new QLabel(" Главная таблица: ", this));
  file->addWidget(tables_);
  // Relies on the shown part having a designer, which showPart sees to. The change is marked by
  // hand because the main table lives outside the designer's document.
  connect(tables_, &QComboBox::currentTextChanged, this, [this](const QString& table) {
    Part& part = parts_[shown_];
    part.mainTable = table;
    part.designer->setDataSource(makeSource_(table));
    part.designer->setModified(true);
  });
  // Connected only after the box is filled: adding the first item changes the current index, which
  // would call showPart before editBar_ exists.
  connect(partBox_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &TDesignWindow::showPart);

  editBar_ = addToolBar("Правка");
  addToolBarBreak();
  QToolBar* items = addToolBar("Объекты");
  // One set of item actions serves all designers; MakeDesigner plugs it into each, so it must be
  // ready before showPart(0) below.
  itemActions_ = KReportDesigner::itemActions(new QActionGroup(this));
  for (QAction* a : itemActions_) items->addAction(a);

  // The properties of the selected item (its field among them), or of the
  // report when none is selected.
  properties_->setMinimumWidth(300);
  auto* dock = new QDockWidget("Свойства", this);
  dock->setWidget(properties_);
  dock->setFeatures(QDockWidget::DockWidgetMovable);
  addDockWidget(Qt::LeftDockWidgetArea, dock);  // the page may be wider than the screen
  showPart(0);
}

TDesignWindow::~TDesignWindow() = default;

KReportDesigner* TDesignWindow::MakeDesigner(Part& part) {
  auto* designer = new KReportDesigner(stack_, part.read.content);
  designer->setDataSource(makeSource_(part.mainTable));
  designer->setModified(false);  // giving the data source is no edit
  // Taken before the user can edit, as the baseline that parts() hands to KeepUneditedValues.
  part.loaded = designer->document();
  designer->plugItemActions(itemActions_);
  connect(designer, &KReportDesigner::propertySetChanged, this, &TDesignWindow::ShowProperties);
  stack_->addWidget(designer);
  return designer;
}

void TDesignWindow::showPart(int index) {
  // A combo box reports index -1 when it has no current item.
  if (index < 0 || index >= parts_.size()) return;
  shown_ = index;
  Part& part = parts_[index];
  if (!part.designer) part.designer = MakeDesigner(part);
  stack_->setCurrentWidget(part.designer);
  {
    // Without the blockers, moving the table box to this part's table would run the handler for a
    // user's choice: a new data source and a modified mark from merely switching parts.
    const QSignalBlocker blockParts(partBox_), blockTables(tables_);
    partBox_->setCurrentIndex(index);
    // The match ignores letter case. A table not in the list leaves the box as it was, and
    // part.mainTable keeps its name.
    const int i = tables_->findText(part.mainTable, Qt::MatchFixedString);
    if (i >= 0) tables_->setCurrentIndex(i);
  }
  editBar_->clear();
  for (QAction* a : part.designer->designerActions()) editBar_->addAction(a);
  ShowProperties();
}

void TDesignWindow::ShowProperties() {
  // Asks the designer shown now, whichever designer sent the signal.
  KReportDesigner* shown = designer();
  KPropertySet* set = shown->selectedItemPropertySet();
  properties_->changeSet(set ? set : shown->propertySet());
}

KReportDesigner* TDesignWindow::designer() const { return parts_[shown_].designer; }
QString TDesignWindow::mainTable() const { return parts_[shown_].mainTable; }

// Goes through the combo box so that its handler does the work, just as for a user's choice. An
// unknown name is ignored, and choosing the current table again changes nothing.
void TDesignWindow::setMainTable(const QString& table) {
  const int i = tables_->findText(table, Qt::MatchFixedString);
  if (i >= 0) tables_->setCurrentIndex(i);
}

// A part without a designer was never shown, so it cannot have been edited. Main table changes
// count as well, since they set the designer's flag.
bool TDesignWindow::isModified() const {
  for (const Part& part : parts_)
    if (part.designer && part.designer->isModified()) return true;
  return false;
}

// Clears only the flags; read and loaded stay as they were at loading, and parts() goes on using
// them.
void TDesignWindow::markSaved() {
  for (Part& part : parts_)
    if (part.designer) part.designer->setModified(false);
}

QVector<FormPart> TDesignWindow::parts() const {
  QVector<FormPart> out;
  for (const Part& part : parts_) {
    // A part never shown goes back exactly as read, without the default main table the constructor
    // may have chosen for it.
    if (!part.designer) {
      out.push_back(part.read);
      continue;
    }
    QDomElement content = part.designer->document();
    // The designer changes some values merely by loading them, so the file's content alone cannot
    // show what the user edited; the state right after loading is passed as well.
    KeepUneditedValues(part.read.content, part.loaded, content);
    out.push_back({content, part.mainTable});
  }
  return out;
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

// True means the window may close: the user discarded the changes, or onSave reported success. A
// failed save, or no onSave at all, keeps the window open just like cancelling, so the edits are
// not lost.
bool TDesignWindow::AskToSave() {
  QMessageBox box(QMessageBox::Question, windowTitle(), "Шаблон изменён. Сохранить изменения?",
                  QMessageBox::NoButton, this);
  QPushButton* save = box.addButton("Сохранить", QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton("Не сохранять", QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton("Отмена", QMessageBox::RejectRole);
  box.setDefaultButton(save);
  // Escape and the box's own close button count as cancelling.
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == discard) return true;
  if (box.clickedButton() == save) return onSave && onSave();
  return false;
}

void TDesignWindow::closeEvent(QCloseEvent* event) {
  if (isModified() && !AskToSave()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
  // Sent only when the close goes ahead, not after a cancelled one.
  emit closed();
}

}  // namespace quillon
