/*
 * Answers HTTP requests for reports by running a child process for each accepted one and sending
 * back its PDF. A connection's bytes collect in a socket property until the head is complete;
 * OnHead then refuses the request or queues it, and StartRuns takes entries from the queue while
 * fewer than maxRuns_ children run. The end of a run sends the answer, frees its place and calls
 * StartRuns again. It all happens in event-loop callbacks with no threads started here, so queue_
 * and running_ have no lock.
 */
#include "quillon/server/report_server.h"

#include <zlib.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "quillon/common/report_protocol.h"
#include "quillon/server/http_request.h"
#include "quillon/server/report_render.h"

namespace quillon {
namespace {

constexpr int kHeadTimeoutMs = 30000;
constexpr int kRunTimeoutMs = 600000;
// Holds the bytes read so far. While the property is valid the head is incomplete; an invalid
// value means it has been dealt with, which both the timeout and readyRead test.
constexpr char kBufferProperty[] = "quillonHead";

QByteArray Gzip(const QByteArray& data) {
  z_stream z{};
  // 15 is the largest window; adding 16 makes zlib write a gzip header and trailer instead of its
  // own format.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound gives an upper limit for the compressed size, so a single deflate call with
  // Z_FINISH has room to complete.
  QByteArray out(static_cast<int>(deflateBound(&z, data.size())), Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const bool ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(static_cast<int>(z.total_out));
  deflateEnd(&z);
  return ok ? out : QByteArray();
}

// The path of a file of the folder, when it is a regular file that really
// lies inside the folder (no link leads out of it).
QString FileInside(const QString& folder, const QString& name) {
  const QFileInfo info(folder + "/" + name);
  if (!info.exists() || !info.isFile()) return {};
  const QString canonical = info.canonicalFilePath();
  // The slash stops a sibling with the same beginning: for the folder /srv/r, a link to /srv/r2/x
  // is refused. It relies on `folder` being canonical itself, as the constructor makes it.
  return canonical.startsWith(folder + "/") ? canonical : QString();
}

}  // namespace

ReportServer::ReportServer(const QString& reportsFolder, int maxRuns, QObject* parent)
    : QObject(parent), folder_(QDir(reportsFolder).canonicalPath()), maxRuns_(maxRuns), server_(new QTcpServer(this)) {
  connect(server_, &QTcpServer::newConnection, this, &ReportServer::OnConnection);
}

bool ReportServer::Listen(const QHostAddress& address, int port, QString& error) {
  // canonicalPath() gives an empty string for a folder that does not exist, so a missing folder
  // shows up here.
  if (folder_.isEmpty()) {
    error = "Нет папки отчётов";
    return false;
  }
  if (!server_->listen(address, static_cast<quint16>(port))) {
    error = server_->errorString();
    return false;
  }
  return true;
}

quint16 ReportServer::port() const { return server_->serverPort(); }

void ReportServer::Log(QTcpSocket* socket, const QString& what) {
  const QString peer = socket ? QString("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort()) : "-";
  std::fprintf(stdout, "%s %s %s\n", qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)),
               qPrintable(peer), qPrintable(what));
  std::fflush(stdout);
}

void ReportServer::OnConnection() {
  // One signal may stand for several waiting connections, so they are taken until none is left.
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    // deleteLater, because the signal can arrive while code using the socket is still on the
    // stack.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(kHeadTimeoutMs, socket, [socket] {
      if (socket->property(kBufferProperty).isValid()) socket->abort();  // no complete head in time
    });
    socket->setProperty(kBufferProperty, QByteArray());
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
      if (!socket->property(kBufferProperty).isValid()) return;  // head already read
      QByteArray head = socket->property(kBufferProperty).toByteArray() + socket->readAll();
      const int end = head.indexOf("\r\n\r\n");
      // A head may arrive in pieces; up to 16384 bytes without a blank line just wait for more.
      if (end < 0 && head.size() <= static_cast<int>(kMaxRequestHead)) {
        socket->setProperty(kBufferProperty, head);
        return;
      }
      // Cleared before any answer, so bytes that arrive later are ignored and the head timeout no
      // longer aborts the socket.
      socket->setProperty(kBufferProperty, QVariant());
      if (end < 0) {
        Reply(socket, 431, "Слишком длинный запрос");
        return;
      }
      // end + 2 keeps the line end of the last header and leaves out the blank line.
      const auto request = ParseRequestHead(std::string_view(head.constData(), end + 2));
      if (!request) {
        Reply(socket, 400, "Неверный запрос HTTP");
        return;
      }
      OnHead(socket, *request);
    });
  }
}

void ReportServer::OnHead(QTcpSocket* socket, const HttpRequest& request) {
  Log(socket, QString::fromStdString(request.method + " " + request.target));
  const ReportRoute route = RouteRequest(request);
  if (route.status != 200) {
    Reply(socket, route.status, QString::fromStdString(route.reason));
    return;
  }
  const QString name = QString::fromStdString(route.report);
  // Both files are checked before queueing, so an unknown report gets its 404 without waiting for
  // a free place.
  if (FileInside(folder_, name + ".qpf").isEmpty() || FileInside(folder_, name + ".pfd").isEmpty()) {
    Reply(socket, 404, QString("Нет отчёта \"%1\"").arg(name));
    return;
  }
  queue_.push_back({socket, name, AcceptsGzip(request)});
  StartRuns();
}

void ReportServer::StartRuns() {
  while (running_ < maxRuns_ && !queue_.empty()) {
    Pending next = queue_.front();
    queue_.pop_front();
    Run(next);
  }
}

void ReportServer::Run(const Pending& pending) {
  // Taken back once in finish, whichever way the run ends.
  ++running_;
  struct RunState {
    QTemporaryDir work;
    QElapsedTimer clock;
    bool done = false;
  };
  // Shared by the callbacks below: the temporary folder is removed when the last of them lets go
  // of it, so the PDF is still there when finish reads it.
  auto state = std::make_shared<RunState>();
  state->clock.start();
  auto* child = new QProcess(this);
  const QString pdf = state->work.filePath("report.pdf"), errors = state->work.filePath("errors.txt");
  // Becomes null if the client leaves during the run; finish then skips the answer but still frees
  // the place.
  QPointer<QTcpSocket> socket(pending.socket);
  // Answers once, when the child has ended or could not start.
  auto finish = [=](bool ok) {
    // Guards against a second report of the same run, which would lower running_ twice.
    if (state->done) return;
    state->done = true;
    if (socket) {
      if (ok) {
        QFile file(pdf);
        file.open(QIODevice::ReadOnly);
        const QByteArray body = file.readAll();
        // Taken over the uncompressed PDF, so the receiver must compare it after unpacking a gzip
        // body.
        const QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
        std::map<std::string, std::string> extra{{kReportDigestHeader, digest.toStdString()}};
        QByteArray sent = body;
        if (pending.gzip) {
          sent = Gzip(body);
          extra["Content-Encoding"] = "gzip";
        }
        socket->write(QByteArray::fromStdString(ResponseHead(200, "application/pdf", sent.size(), extra)));
        socket->write(sent);
        // Closes once the written data has gone out, unlike abort().
        socket->disconnectFromHost();
        Log(socket, QString("%1 -> 200, %2 байт, %3 мс").arg(pending.report).arg(body.size()).arg(state->clock.elapsed()));
      } else {
        QFile file(errors);
        QString reason = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        if (reason.isEmpty()) reason = QString("Отчёт \"%1\" не построен").arg(pending.report);
        Reply(socket, 500, reason);
      }
    }
    // finish may be running inside a signal of this very process object, so it cannot be deleted
    // directly.
    child->deleteLater();
    --running_;
    StartRuns();
  };
  if (!state->work.isValid()) {
    finish(false);
    return;
  }
  child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // After ten minutes the kill makes finished() arrive with a crash status, which leads to
  // finish(false). With the child as context, the timer lapses once the child is deleted.
  QTimer::singleShot(kRunTimeoutMs, child, [child] { child->kill(); });
  connect(child, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
          [=](int code, QProcess::ExitStatus status) { finish(status == QProcess::NormalExit && code == 0); });
  connect(child, &QProcess::errorOccurred, this, [=](QProcess::ProcessError error) {
    // A process that fails to start emits no finished(), so this case needs its own answer; a
    // crash is followed by finished().
    if (error == QProcess::FailedToStart) finish(false);
  });
  // The order must match RunRenderChild, which reads data, template, output and errors file from
  // argv[2] to argv[5].
  child->start(QCoreApplication::applicationFilePath(),
               {kRenderOption, folder_ + "/" + pending.report + ".pfd", folder_ + "/" + pending.report + ".qpf", pdf,
                errors});
}

void ReportServer::Reply(QTcpSocket* socket, int status, const QString& reason) {
  const QByteArray body = reason.toUtf8() + "\n";
  socket->write(QByteArray::fromStdString(ResponseHead(status, "text/plain; charset=utf-8", body.size())));
  socket->write(body);
  socket->disconnectFromHost();
  // A reason from the child may have several lines; the log takes the first, while the client gets
  // them all.
  Log(socket, QString("-> %1 %2").arg(status).arg(reason.section('\n', 0, 0)));
}

}  // namespace quillon
