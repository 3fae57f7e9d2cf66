/*
 * Runs one print job from a small status window and closes the window when the job is done.
 * Showing or activating it queues a zero timer, which checks the version and then either fetches a
 * PDF from the server or builds the report from local files; both ways lead to a PreviewSource
 * that is printed or previewed. Flags decide whether an activation may start work, because the
 * nested event loops of the fetch, the message box and the preview let further activations arrive
 * in the middle of it. Failures enlarge the window and leave it open with the error list.
 */
#include "quillon/client/main_form.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "quillon/client/report_fetch.h"
#include "quillon/common/print_data_error.h"
#include "quillon/common/report_job.h"
#include "quillon/preview/preview_window.h"

namespace quillon {
namespace {

// The error controls lie below kHeight and stay cut off until the window grows: the list spans 62
// to 190 and the button 194 to 220 of the 226 pixels.
constexpr int kWidth = 286, kHeight = 40, kGrownHeight = 226;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Shows the source in the preview, or prints it; errors go to `errors`.
void PreviewOrPrint(PreviewSource& source, const ClientArgs& args, QWidget* parent,
                    QStringList& errors) {
  // A cancelled print dialog gives false with an empty error, which is no failure here: nothing is
  // added and the caller goes on to finish.
  if (args.print()) {
    QString error;
    if (!source.Print(parent, error) && !error.isEmpty()) errors << error;
    return;
  }
  TPreviewForm preview(source, Q(args.Arg(3)), parent);
  preview.exec();
}

}  // namespace

TMainForm::TMainForm(ClientArgs args, std::string folder, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), args_(std::move(args)), folder_(std::move(folder)) {
  setWindowTitle("Quillon");
  setFixedSize(kWidth, kHeight);
  auto* panel = new QWidget(this);
  panel->setGeometry(0, 0, kWidth, kHeight);
  panel->setAutoFillBackground(true);
  Label1 = new QLabel("Соединение с cервером печатных форм...", panel);
  Label1->setGeometry(8, 4, kWidth - 16, 16);
  Server_Text = new QLabel(panel);
  Server_Text->setGeometry(8, 22, kWidth - 16, 14);
  QFont small = Server_Text->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  Server_Text->setFont(small);
  Label2 = new QLabel("Список ошибок:", this);
  Label2->setFont(QFont("Arial"));
  Label2->setGeometry(8, kHeight + 4, kWidth - 16, 16);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);  // long reasons (paths) wrap
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setGeometry(8, kHeight + 22, kWidth - 16, 128);
  Button1 = new QPushButton("Закрыть", this);
  Button1->setGeometry(kWidth - 88, kGrownHeight - 32, 80, 26);
  connect(Button1, &QPushButton::clicked, this, &QWidget::close);
  // Centred for the small height; growing later keeps the top left corner, so the window extends
  // downwards.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ScheduleActivate();  // platforms without window activation run it on showing
}

void TMainForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) ScheduleActivate();
}

void TMainForm::ScheduleActivate() {
  // Showing and activation can come together, and `scheduled_` turns them into one run. It stays
  // set during processEvents() below, so events handled there cannot queue a second one.
  if (scheduled_ || running_ || finished_) return;
  scheduled_ = true;
  // The window and its labels are drawn before the work starts.
  QTimer::singleShot(0, this, [this] {
    QCoreApplication::processEvents();
    scheduled_ = false;
    FormActivate();
  });
}

void TMainForm::FormActivate() {
  // Checked again because this method can be called without ScheduleActivate.
  if (running_ || finished_) return;
  running_ = true;
  // A returned message ends the client before a report is fetched or built.
  if (const auto message = CheckClientVersion(folder_, args_.Arg(6))) {
    QMessageBox::information(nullptr, QApplication::applicationName(), Q(*message));
    Finish();
  } else if (args_.localMode()) {
    if (!localDone_) RunLocalMode();  // a failed local run is not repeated
  } else {
    // A failed request leaves `finished_` false, so the next activation asks the server again.
    RunServerMode();
  }
  running_ = false;
}

void TMainForm::RunServerMode() {
  Label1->setText("Локальная печать");
  Server_Text->setText("Загрузка данных для печати...");
  QCoreApplication::processEvents();
  FetchSettings settings;
  settings.host = Q(args_.Arg(1));
  settings.report = Q(args_.Arg(3));
  const auto port = args_.port();
  const auto timeout = args_.timeoutSeconds();
  // If neither argument is usable, the port alone is reported.
  if (!port || !timeout) {
    ShowErrors({!port ? QString("\"%1\" не номер порта").arg(Q(args_.Arg(2)))
                      : QString("\"%1\" не время ожидания в секундах").arg(Q(args_.Arg(5)))});
    return;
  }
  settings.port = *port;
  settings.timeoutSeconds = *timeout;
  FetchResult result = FetchReport(settings);
  if (!result.ok) {
    ShowErrors(result.errors);
    return;
  }
  auto source = MakePdfSource(result.pdf, Q(args_.Arg(3)),
                              [settings](int format, QByteArray& report, QString& error) {
                                // Requests the same report again with just the format changed.
                                // `settings` is captured by value, so the first request's settings
                                // stay as they were.
                                FetchSettings asked = settings;
                                asked.format = format;
                                FetchResult r = FetchReport(asked);
                                report = r.pdf;
                                error = r.errors.join('\n');
                                return r.ok;
                              });
  QStringList errors;
  PreviewOrPrint(*source, args_, this, errors);
  if (!errors.isEmpty()) {
    ShowErrors(errors);
    return;
  }
  Finish();
}

void TMainForm::RunLocalMode() {
  // Set first, so that even a run that throws is not repeated by the next activation; after a run
  // that got through, the input files have been removed anyway.
  localDone_ = true;
  const std::string dataFile = args_.Arg(1), templateFile = args_.Arg(2),
                    descriptionFile = args_.Arg(8);
  QStringList errors;
  try {
    auto job = ReportJob::Prepare({folder_, folder_, dataFile, descriptionFile},
                                  Q(folder_ + templateFile));
    // The source keeps a reference to the job, so `job` is declared before it and destroyed after
    // it.
    auto source = MakeReportSource(*job, Q(args_.Arg(3)));
    PreviewOrPrint(*source, args_, this, errors);
  } catch (const std::exception& e) {
    // The data, description and template files stay for a look at them.
    ShowErrors({QString::fromStdString(e.what())});
    return;
  }
  // Reached when nothing was thrown, also after a cancelled or failed print, so the files go then
  // too. Empty names are skipped because folder_ + "" would name the folder itself.
  for (const std::string& name : {dataFile, descriptionFile, templateFile})
    if (!name.empty()) QFile::remove(Q(folder_ + name));
  if (!errors.isEmpty()) {
    ShowErrors(errors);
    return;
  }
  Finish();
}

// Messages are appended, so a repeated server request adds its errors below the earlier ones.
void TMainForm::ShowErrors(const QStringList& errors) {
  for (const QString& e : errors) Memo1->appendPlainText(e);
  setFixedSize(kWidth, kGrownHeight);
}

void TMainForm::Finish() {
  // Set before close(), so an activation event during closing cannot start the work again.
  finished_ = true;
  close();
}

}  // namespace quillon
