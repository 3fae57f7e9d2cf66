// The print-form server: answers GET /reports/<name> with the report
// prepared from <name>.qpf (template) and <name>.pfd (print data) of its
// folder, each run in its own child process, several at a time; logs every
// request on standard output.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <deque>

class QTcpServer;
class QTcpSocket;

namespace quillon {

struct HttpRequest;

class ReportServer : public QObject {
  Q_OBJECT
 public:
  ReportServer(const QString& reportsFolder, int maxRuns = 4, QObject* parent = nullptr);
  bool Listen(const QHostAddress& address, int port, QString& error);
  quint16 port() const;

 private:
  struct Pending {
    QTcpSocket* socket;
    QString report;
    bool gzip;
  };
  void OnConnection();
  void OnHead(QTcpSocket* socket, const HttpRequest& request);
  void StartRuns();
  void Run(const Pending& pending);
  void Reply(QTcpSocket* socket, int status, const QString& reason);
  void Log(QTcpSocket* socket, const QString& what);

  QString folder_;  // canonical, no trailing '/'
  int maxRuns_;
  int running_ = 0;
  QTcpServer* server_;
  std::deque<Pending> queue_;
};

}  // namespace quillon
