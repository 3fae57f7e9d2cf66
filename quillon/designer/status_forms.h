// The designer's two small windows: Form1 while data loads and the designer
// runs, Form2 while the partner's acknowledgement is awaited (it keeps
// itself in front). Both: a moving picture at the left, three labels and
// "Прервать".
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace quillon {

// The moving picture: a ring of dots turning, painted on a timer.
class TBusyPicture : public QWidget {
  Q_OBJECT
 public:
  explicit TBusyPicture(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int step_ = 0;
};

class TStatusForm : public QWidget {
  Q_OBJECT
 public:
  TStatusForm(const QString& first, const QString& third, QWidget* parent = nullptr);
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QPushButton* Button;  // "Прервать": closes the window

 signals:
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// Form1: "Дизайнер шаблонов печатных форм" / version / status.
class TForm1 : public TStatusForm {
  Q_OBJECT
 public:
  TForm1();
};

// Form2: status / version / "Дизайнер шаблонов печатных форм"; shows itself
// again whenever it loses the focus while shown.
class TForm2 : public TStatusForm {
  Q_OBJECT
 public:
  TForm2();

 protected:
  void changeEvent(QEvent* event) override;
};

}  // namespace quillon
