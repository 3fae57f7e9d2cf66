#include "vidette/dialix.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <memory>

#include "vidette/dialix_layout.h"

namespace vidette {
namespace {

using namespace dialix;

struct DialixParams {
  QString message;
  QString caption = QStringLiteral("Сообщение");
  QStringList answers{QStringLiteral("OK")};
  int defaultAnswer = 1;
  int escAnswer = 0;
  int buttonWidth = 0;
  int picture = 0;
};

// A missing or null entry takes def, but one that is present and does not convert throws, so a
// mistyped number is not mistaken for a default. The index in the text counts from 0.
int IntParam(const QVariantList& p, int index, int def) {
  if (index >= p.size() || p[index].isNull()) return def;
  bool ok = false;
  const int v = p[index].toInt(&ok);
  if (!ok)
    throw std::runtime_error("параметр " + std::to_string(index) + " не является числом: \"" +
                             p[index].toString().toStdString() + "\"");
  return v;
}

QString TextParam(const QVariantList& p, int index) {
  if (index >= p.size()) return {};
  if (!p[index].canConvert<QString>())
    throw std::runtime_error("параметр " + std::to_string(index) + " не является строкой");
  return p[index].toString();
}

// Empty caption and answer texts leave the defaults of DialixParams in force, so a caller can skip
// them to reach later parameters. The split keeps empty parts and gives at least one: "Да_Нет"
// makes two answers, "А__Б" three with a blank caption between.
DialixParams ReadParams(const QVariantList& p) {
  DialixParams d;
  d.message = TextParam(p, 0);
  const QString caption = TextParam(p, 1);
  if (!caption.isEmpty()) d.caption = caption;
  const QString answers = TextParam(p, 2);
  if (!answers.isEmpty()) d.answers = answers.split(QLatin1Char('_'));
  d.defaultAnswer = IntParam(p, 3, 1);
  d.escAnswer = IntParam(p, 4, 0);
  d.buttonWidth = IntParam(p, 5, 0);
  d.picture = IntParam(p, 6, 0);
  return d;
}

QPixmap BoxPicture(int number) {
  static const QStyle::StandardPixmap kPictures[] = {
      QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
      QStyle::SP_MessageBoxQuestion};
  QPixmap pixmap(kPictureSize, kPictureSize);
  pixmap.fill(Qt::white);
  if (number < 1 || number > 4) return {};
  QPainter painter(&pixmap);
  const QIcon icon = QApplication::style()->standardIcon(kPictures[number - 1]);
  icon.paint(&painter, 0, 0, kPictureSize, kPictureSize);
  return pixmap;
}

// The box itself: the layout computed up front, children placed by hand.
class TfmBox : public QDialog {
 public:
  // The font must be set before Build, which measures the message and captions with it. result_
  // starts as the Esc answer, so it holds a valid value before Finish has run.
  TfmBox(const DialixParams& params) : params_(params) {
    setObjectName(QStringLiteral("fmBox"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setWindowTitle(params.caption);
    setModal(true);
    result_ = params.escAnswer;
    Build();
  }

  int answer() const { return result_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) {
      Finish(params_.escAnswer);
      return;
    }
    QDialog::keyPressEvent(e);
  }
  // QDialog calls this when the window is closed by its frame, so that counts as Esc.
  void reject() override { Finish(params_.escAnswer); }

 private:
  // done() ends exec(), so the answer has to be stored first.
  void Finish(int answer) {
    result_ = answer;
    done(answer);
  }

  void Build() {
    const QFontMetrics fm(font());
    QString text = params_.message;
    DialixMeasures m;
    m.crCount = text.count(QLatin1Char('\r'));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m.textWidth = fm.horizontalAdvance(params_.message);
    m.lineHeight = fm.height();  // the height of "ЙД"
    for (const QString& a : params_.answers)
      m.widestCaption = std::max(m.widestCaption, fm.horizontalAdvance(a));
    m.answerCount = params_.answers.size();
    m.fixedButtonWidth = params_.buttonWidth;
    const QPixmap picture = BoxPicture(params_.picture);
    m.picture = !picture.isNull();
    const QScreen* screen = QGuiApplication::primaryScreen();
    m.desktopWidth = screen ? screen->availableGeometry().width() : 1024;
    m.screenHeight = screen ? screen->geometry().height() : 768;
    const DialixLayout l = ComputeDialixLayout(m);
    setFixedSize(l.clientWidth, l.clientHeight);

    const int textLeft = kLeftPanel + l.pictureWidth;
    const QRect textRect(textLeft, kTopPanel + kAboveText, l.clientWidth - textLeft - kRightPanel,
                         l.clientHeight - kTopPanel - kAboveText - l.buttonPanelHeight);
    if (m.picture) {
      auto* image = new QLabel(this);
      image->setObjectName(QStringLiteral("imImage"));
      image->setPixmap(picture);
      image->setGeometry(kLeftPanel, kTopPanel, kPictureSize, kPictureSize);
    }
    if (l.memoMode) {
      auto* memo = new QPlainTextEdit(text, this);
      memo->setObjectName(QStringLiteral("meMes"));
      memo->setReadOnly(true);
      memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      memo->setGeometry(textRect);
    } else {
      auto* label = new QLabel(text, this);
      label->setObjectName(QStringLiteral("lbMes"));
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setGeometry(textRect);
    }

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnBut"));
    panel->setGeometry(0, l.clientHeight - l.buttonPanelHeight, l.clientWidth, l.buttonPanelHeight);
    if (l.listMode)
      BuildList(panel, l);
    else
      BuildRow(panel, l);
  }

  // buttonLefts has one entry per answer, because the answer list is never empty and the layout
  // counts at least one. The lambda holds its own copy of the number, as i changes with the loop.
  void BuildRow(QWidget* panel, const DialixLayout& l) {
    for (int i = 0; i < params_.answers.size(); ++i) {
      auto* b = new QPushButton(params_.answers[i], panel);
      b->setObjectName(QStringLiteral("Answer%1").arg(i + 1));
      b->setGeometry(l.buttonLefts[i], kButtonTop, l.buttonWidth, kButtonHeight);
      const int answer = i + 1;
      connect(b, &QPushButton::clicked, this, [this, answer] { Finish(answer); });
      if (answer == params_.defaultAnswer) {
        b->setDefault(true);
        b->setFocus();
      }
    }
  }

  void BuildList(QWidget* panel, const DialixLayout& l) {
    auto* combo = new QWidget(panel);
    combo->setObjectName(QStringLiteral("pnCombo"));
    combo->setGeometry(kLeftPanel + l.pictureWidth, 0, l.rowWidth, l.buttonPanelHeight);
    auto* list = new QComboBox(combo);
    list->setObjectName(QStringLiteral("cbAnswers"));
    list->addItems(params_.answers);
    const bool inRange =
        params_.defaultAnswer >= 1 && params_.defaultAnswer <= params_.answers.size();
    list->setCurrentIndex(inRange ? params_.defaultAnswer - 1 : 0);
    list->setGeometry(0, kButtonTop, l.rowWidth, kButtonHeight);
    auto* ok = new QPushButton(QStringLiteral("OK"), combo);
    ok->setObjectName(QStringLiteral("Button1"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), combo);
    cancel->setObjectName(QStringLiteral("Button2"));
    const int top = kButtonTop + kButtonHeight + 12;
    ok->setGeometry(l.rowWidth - 2 * 75 - kButtonGap, top, 75, kButtonHeight);
    cancel->setGeometry(l.rowWidth - 75, top, 75, kButtonHeight);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this, list] { Finish(list->currentIndex() + 1); });
    connect(cancel, &QPushButton::clicked, this, [this] { Finish(params_.escAnswer); });
    list->setFocus();
  }

  DialixParams params_;
  int result_ = 0;
};

}  // namespace

// ReadParams runs inside the try block, so its errors get the prefix too. The answer is read while
// box still owns the dialog, which is destroyed on return.
int RunDialix(const QVariantList& params) {
  try {
    auto box = std::make_unique<TfmBox>(ReadParams(params));
    box->exec();
    return box->answer();
  } catch (const std::exception& e) {
    throw DialixError(std::string("RunDialix Error ") + e.what());
  }
}

}  // namespace vidette
