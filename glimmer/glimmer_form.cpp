/*
 * Shows a frameless splash window with a picture and three text lines, and polls a named mutex
 * once a second to learn when to end. The constructor builds the widgets and starts the timer;
 * each tick asks WatchedMutexFree, and the first positive answer stops the timer and emits
 * programEnded. The window does not close itself here.
 */
#include "glimmer/glimmer_form.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QScreen>

#include "glimmer/splash_picture.h"

namespace glimmer {
namespace {

// Panel2: the text panel in the lower right corner, three labels of 13
// pixels stacked from its top.
constexpr int kPanel2Left = 208, kPanel2Top = 144, kPanel2Width = 192, kPanel2Height = 41;
constexpr int kLabelHeight = 13;

// Image1: the picture stretched to the widget. Painted by hand because a
// disabled label would grey its pixmap out.
class StretchedPicture : public QWidget {
 public:
  StretchedPicture(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), image_);
  }

 private:
  QImage image_;
};

}  // namespace

// A mutex that is not open counts as free, so the splash ends at the first tick instead of waiting
// for good.
bool WatchedMutexFree(platform::NamedMutex& mutex) {
  return !mutex.IsOpen() || mutex.Wait(1) != platform::MutexWait::Timeout;
}

TForm1::TForm1(const GlimmerArgs& args, std::unique_ptr<platform::NamedMutex> watched)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      watched_(std::move(watched)) {
  setWindowTitle(QStringLiteral("Form1"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setEnabled(false);
  setFixedSize(kFormWidth, kFormHeight);

  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Panel1->setLineWidth(1);
  Panel1->setGeometry(0, 0, kFormWidth, kFormHeight);

  Image1 = new StretchedPicture(SplashPicture(QSize(kFormWidth, kFormHeight)), Panel1);
  // Inside the frame, so that the picture leaves the one-pixel border visible.
  Image1->setGeometry(Panel1->contentsRect());

  // Created after Image1, so it is stacked above the picture.
  Panel2 = new QFrame(Panel1);
  Panel2->setGeometry(kPanel2Left, kPanel2Top, kPanel2Width, kPanel2Height);
  Panel2->setAutoFillBackground(true);
  QPalette colours = Panel2->palette();
  colours.setColor(QPalette::Window, QColor(192, 192, 192));
  colours.setColor(QPalette::WindowText, QColor(255, 255, 0));
  // Disabling the form disables its labels too, so they are drawn with this colour group.
  colours.setColor(QPalette::Disabled, QPalette::WindowText, QColor(255, 255, 0));
  Panel2->setPalette(colours);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  for (int i = 0; i < 3; ++i) {
    str_[i] = new QLabel(QString::fromStdString(args.lines[i]), Panel2);
    str_[i]->setFont(font);
    str_[i]->setGeometry(0, i * kLabelHeight, kPanel2Width, kLabelHeight);
  }

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // The first check comes a second after construction, even when the mutex is already free.
  Timer1.setInterval(1000);
  connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  Timer1.start();
}

void TForm1::Timer1Timer() {
  if (WatchedMutexFree(*watched_)) {
    // Stopped before the signal, so that a slot running its own event loop gets no second one.
    Timer1.stop();
    emit programEnded();
  }
}

}  // namespace glimmer
