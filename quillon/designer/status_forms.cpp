/*
 * Builds the two small status windows and animates the ring of dots in them. The shared base
 * constructor places picture, labels and button at fixed positions; the derived forms add their
 * texts, fonts and window flags. A click on the button goes through close() to closeEvent, whose
 * closed() signal tells the owner.
 */
#include "quillon/designer/status_forms.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtMath>

namespace quillon {
namespace {

constexpr int kDots = 12;

QFont Bold() {
  QFont f("Arial", 8);
  f.setBold(true);
  return f;
}

}  // namespace

TBusyPicture::TBusyPicture(QWidget* parent) : QWidget(parent) {
  setFixedSize(90, 90);
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, [this] {
    step_ = (step_ + 1) % kDots;
    update();
  });
  // Twelve steps of 80 ms turn the ring once in 960 ms.
  timer->start(80);
}

void TBusyPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(width() / 2.0, height() / 2.0);
  for (int i = 0; i < kDots; ++i) {
    // Adding kDots keeps the remainder from going negative: with step_ 0 and i 1 the age is 11,
    // giving the faintest dot, with opacity 1/12 and radius 2.7 instead of 6.
    const int age = (step_ - i + kDots) % kDots;  // 0: the leading dot
    QColor c(40, 90, 170);
    c.setAlphaF(1.0 - age / double(kDots));
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    const double a = 2 * M_PI * i / kDots;
    p.drawEllipse(QPointF(28 * std::cos(a), 28 * std::sin(a)), 6 - age * 0.3, 6 - age * 0.3);
  }
}

TStatusForm::TStatusForm(const QString& first, const QString& third, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
  setWindowTitle("Quillon");
  setFixedSize(306, 90);
  QFont small = font();
  small.setPointSizeF(8);  // the texts fit the small window
  setFont(small);
  // Owned by the form as its child; it fills the left 90 pixels, and the labels start at 96.
  new TBusyPicture(this);
  Label1 = new QLabel(first, this);
  Label1->setGeometry(96, 6, 206, 18);
  Label3 = new QLabel("Версия 6.4", this);
  Label3->setGeometry(96, 26, 206, 16);
  Label2 = new QLabel(third, this);
  Label2->setGeometry(96, 44, 206, 18);
  Button = new QPushButton("Прервать", this);
  Button->setGeometry(214, 62, 86, 24);
  Button->setDefault(true);
  connect(Button, &QPushButton::clicked, this, &QWidget::close);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TStatusForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  emit closed();
}

TForm1::TForm1() : TStatusForm("Дизайнер шаблонов печатных форм", "Статус: загрузка данных...") {
  Label1->setFont(Bold());
  Label2->setFont(Bold());
}

TForm2::TForm2() : TStatusForm("Статус: cохранение данных...", "Дизайнер шаблонов печатных форм") {
  setWindowFlag(Qt::WindowStaysOnTopHint);
}

void TForm2::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
    QTimer::singleShot(0, this, [this] {
      if (!isVisible()) return;
      raise();
      activateWindow();
    });
}

}  // namespace quillon
