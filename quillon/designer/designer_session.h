// One run of the designer: version check, the description and the local
// tables, the design window with a signal to the partner on every save, the
// end signal, and the removal of every file when Form1 closes.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "quillon/common/form_template.h"
#include "quillon/common/print_data_description.h"
#include "quillon/designer/designer_args.h"
#include "quillon/designer/sync_file.h"

namespace quillon {

class TDesignWindow;
class TForm1;
class TForm2;

class DesignerSession : public QObject {
  Q_OBJECT
 public:
  // `folder`: the program's folder, ending with '/'.
  DesignerSession(DesignerArgs args, std::string folder);
  ~DesignerSession() override;

  // Shows Form1 and runs the steps; ends (finished()) when Form1 closes.
  void Start();

  TForm1* form1() const { return form1_.get(); }
  TForm2* form2() const { return form2_.get(); }
  TDesignWindow* designWindow() const { return design_.get(); }
  const std::vector<TableInfo>& tables() const { return tables_; }

  // The save handler: writes the template, shows Form2 and signals "1";
  // false when the template could not be written.
  bool Save();
  // Shows the template as it is now, filled with the print data.
  void Preview();

 signals:
  void finished();

 private:
  void Run();
  void LoadInfo();
  void CreateDb();
  void Design();
  // The user has closed the designer: signal "0", then end.
  void DesignClosed();
  // Writes the state byte and waits with Form2 shown for the partner's "6"
  // or "Прервать".
  void Signal(char state, bool saving);
  void RemoveFiles();
  std::string DatabaseFolder() const { return folder_ + kDatabaseFolder + "/"; }

  DesignerArgs args_;
  std::string folder_;
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TForm2> form2_;
  std::unique_ptr<TDesignWindow> design_;
  std::vector<TableInfo> tables_;
  std::vector<VariableGroup> variables_;
  FormTemplate form_;
  QByteArray savedText_;  // the template file's bytes as last read or written
  bool dotMatrix_ = false;
  bool started_ = false;  // past the version check
  bool ended_ = false;
};

}  // namespace quillon
