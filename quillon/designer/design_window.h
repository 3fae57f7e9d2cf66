// The report designer in a window of ours: the engine's designer with its
// items and section editor, the choice of the table that drives the
// report, and "Сохранить"; no new report, no opening another, no editing of
// variables.
#pragma once

#include <QDomElement>
#include <QMainWindow>
#include <functional>

class KReportDataSource;
class KReportDesigner;
class QComboBox;

namespace quillon {

class TDesignWindow : public QMainWindow {
  Q_OBJECT
 public:
  // `makeSource` gives the designer's data source for a main table (the
  // designer owns each one it is given).
  TDesignWindow(const QDomElement& content, const QStringList& tables, const QString& mainTable,
                std::function<KReportDataSource*(const QString& mainTable)> makeSource);

  KReportDesigner* designer() const { return designer_; }
  QDomElement document() const;
  QString mainTable() const;
  void setMainTable(const QString& table);

  // Tells that the report prints on a dot-matrix printer's character grid.
  void ShowDotMatrixNote();

  // Called by "Сохранить".
  std::function<void()> onSave;

 signals:
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Asks whether to save the unsaved edits: true when the window may close
  // (saved or discarded).
  bool AskToSave();

  KReportDesigner* designer_;
  QComboBox* tables_;
};

}  // namespace quillon
