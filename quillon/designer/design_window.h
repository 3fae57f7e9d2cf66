// The report designer in a window of ours: the engine's designer with its
// items and section editor for each part of the template, the switcher
// between the parts, the choice of the table that drives the shown part,
// "Сохранить", "Просмотр" and "Закрыть"; no new report, no opening another,
// no editing of variables.
#pragma once

#include <QDomElement>
#include <QMainWindow>
#include <QVector>
#include <functional>

#include "quillon/common/form_template.h"

class KPropertyEditorView;
class KReportDataSource;
class KReportDesigner;
class QComboBox;
class QStackedWidget;
class QToolBar;

namespace quillon {

class TDesignWindow : public QMainWindow {
  Q_OBJECT
 public:
  // `parts`: the template's parts as read (at least one). `makeSource`
  // gives the designer's data source for a main table (the designer owns
  // each one it is given).
  TDesignWindow(const QVector<FormPart>& parts, const QStringList& tables,
                std::function<KReportDataSource*(const QString& mainTable)> makeSource);
  ~TDesignWindow() override;

  // The designer of the part shown.
  KReportDesigner* designer() const;
  QString mainTable() const;
  void setMainTable(const QString& table);
  int partCount() const { return parts_.size(); }
  void showPart(int part);

  // Whether any part or its main table was changed since loading or the
  // last markSaved().
  bool isModified() const;
  void markSaved();
  // The parts as they are now. What the user left alone keeps the values
  // read from the file (the designer's own units and grid snapping aside).
  QVector<FormPart> parts() const;

  // Tells that the report prints on a dot-matrix printer's character grid.
  void ShowDotMatrixNote();

  // Called by "Сохранить"; true when the template was written.
  std::function<bool()> onSave;
  // Called by "Просмотр".
  std::function<void()> onPreview;

 signals:
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Part {
    FormPart read;                        // as in the file
    QDomElement loaded;                   // the designer's document right after loading
    QString mainTable;                    // chosen now
    KReportDesigner* designer = nullptr;  // made when first shown
  };
  KReportDesigner* MakeDesigner(Part& part);
  void ShowProperties();
  // False when the user cancels the close.
  bool AskToSave();

  QVector<Part> parts_;
  int shown_ = 0;
  std::function<KReportDataSource*(const QString&)> makeSource_;
  QStackedWidget* stack_;
  QComboBox* partBox_;
  QComboBox* tables_;
  QToolBar* editBar_;
  KPropertyEditorView* properties_;
  QList<QAction*> itemActions_;
};

}  // namespace quillon
