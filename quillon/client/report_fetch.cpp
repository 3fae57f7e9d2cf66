/*
 * Downloads one report over HTTP and hands it over only when its digest matches. FetchReport calls
 * TryOnce in a loop; a try ends as a success, a failure worth repeating or a final one, and the
 * loop gathers the errors and waits between tries. Both the transfer and the wait run local event
 * loops, so other events of the thread, window activation included, are handled meanwhile and
 * callers must be ready for re-entry.
 */
#include "quillon/client/report_fetch.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include "quillon/common/report_protocol.h"

namespace quillon {
namespace {

// The largest report accepted from a server.
constexpr qint64 kMaxReportBytes = 512LL * 1024 * 1024;

struct Attempt {
  bool ok = false;
  bool retry = false;  // a failure that another try may cure
  QByteArray pdf;
  QStringList errors;
};

QString ServerName(const FetchSettings& s) { return QString("%1:%2").arg(s.host).arg(s.port); }

Attempt TryOnce(QNetworkAccessManager& network, const FetchSettings& s) {
  Attempt a;
  QUrl url;
  url.setScheme("http");
  url.setHost(s.host);
  url.setPort(s.port);
  url.setPath(QString(kReportsPath) + s.report);
  if (s.format != 0)
    url.setQuery(QString("%1=%2").arg(kFormatQuery, kReportFormats[s.format].name));
  QNetworkRequest request(url);
  // Qt takes milliseconds and aborts when no bytes move for that long, so 600 s limits a silence,
  // not the whole download.
  request.setTransferTimeout(s.timeoutSeconds * 1000);
  // Redirects are not followed: a 302 comes back as it is and ends as a refusal below, without
  // another try.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply* reply = network.get(request);  // gzip is asked for and decoded by the manager
  QEventLoop loop;
  bool tooLarge = false;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                   [&](qint64 received, qint64 total) {
                     // `total` is -1 while the length is unknown, so the received bytes are
                     // checked as well. A body of exactly 512 MB still passes.
                     if (received > kMaxReportBytes || total > kMaxReportBytes) {
                       tooLarge = true;
                       reply->abort();
                     }
                   });
  loop.exec();
  // Deletion waits for an event loop, so `reply` can still be read below.
  reply->deleteLater();
  if (tooLarge) {
    a.errors << QString("Ответ сервера печатных форм %1 больше %2 МБ")
                    .arg(ServerName(s))
                    .arg(kMaxReportBytes >> 20);
    return a;
  }

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
  // Status 0 means that no HTTP answer came; an error with a status below 400 is an answer that
  // broke off, such as a 200 cut short. Qt sets an error for 4xx and 5xx too, and those go on to
  // the next check.
  if (status == 0 || (reply->error() != QNetworkReply::NoError && status < 400)) {
    a.retry = true;
    // The size limit has returned already, so a cancelled operation here is the transfer time-out.
    if (reply->error() == QNetworkReply::OperationCanceledError ||
        reply->error() == QNetworkReply::TimeoutError)
      a.errors << QString("Сервер печатных форм %1 не ответил за %2 с")
                      .arg(ServerName(s))
                      .arg(s.timeoutSeconds);
    else
      a.errors << QString("Нет связи с сервером печатных форм %1: %2")
                      .arg(ServerName(s), reply->errorString());
    return a;
  }
  if (status != 200) {
    // A 503 may pass and is tried again; a 404 is final.
    a.retry = status >= 500;
    a.errors << QString("Сервер печатных форм %1 отказал (код %2)").arg(ServerName(s)).arg(status);
    for (const QString& line : QString::fromUtf8(body).split('\n', Qt::SkipEmptyParts))
      a.errors << line.trimmed();
    return a;
  }
  // toHex() gives lower case, so the header is brought to it before comparing. A missing digest
  // counts as damage.
  const QByteArray digest = reply->rawHeader(kReportDigestHeader).trimmed().toLower();
  const QByteArray actual = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
  if (digest.isEmpty() || digest != actual || (s.format == 0 && !body.startsWith("%PDF"))) {
    a.retry = true;
    a.errors << QString("Ответ сервера печатных форм %1 повреждён или неполон (%2 байт)")
                    .arg(ServerName(s))
                    .arg(body.size());
    return a;
  }
  a.ok = true;
  a.pdf = body;
  return a;
}

}  // namespace

// With the defaults, a server that accepts and stays silent holds the caller for about 3 * 600 + 2
// * 1 = 1802 s. Errors of failed tries stay in the result even when a later try succeeds, so
// callers decide by `ok`. With `tries` below 1 nothing is sent and the failure carries no reason.
FetchResult FetchReport(const FetchSettings& settings) {
  FetchResult result;
  QNetworkAccessManager network;
  network.setProxy(QNetworkProxy::NoProxy);
  for (int attempt = 1; attempt <= settings.tries; ++attempt) {
    Attempt a = TryOnce(network, settings);
    if (a.ok) {
      result.ok = true;
      result.pdf = a.pdf;
      return result;
    }
    result.errors << a.errors;
    if (!a.retry || attempt == settings.tries) break;
    QEventLoop wait;
    QTimer::singleShot(settings.retryWaitMs, &wait, &QEventLoop::quit);
    wait.exec();
  }
  return result;
}

}  // namespace quillon
