/*
 * Runs the worker side of the job protocol: it reads a job line from standard input, splits it
 * into six fields, prepares the report and answers with one line on descriptor 3. Failures while
 * preparing a report become a status with reasons, so the process can go on to the next job. The
 * report's digest and compression flag travel beside that outcome into the result line, while the
 * report itself stays in the job's folder. Between jobs the loop keeps only the count of reports,
 * which together with the memory in use decides when the process ends.
 */
#include "quillon/server/render_worker.h"

#include <sys/prctl.h>
#include <unistd.h>
#include <zlib.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "quillon/common/number_text.h"
#include "quillon/common/oro_pages.h"
#include "quillon/common/page_exports.h"
#include "quillon/common/print_data_error.h"
#include "quillon/common/report_job.h"
#include "quillon/common/report_output.h"
#include "quillon/common/report_protocol.h"
#include "quillon/server/render_protocol.h"

namespace quillon {
namespace {

// The status starts as success and is changed where a step fails. Reasons may accompany either
// case, and the loop sends them whatever the status.
struct Outcome {
  int status = 200;
  QStringList reasons;
};

// The memory the process uses now (resident set), in MB.
long ResidentMb() {
  // The second number of statm is resident pages, hence the page size. With 4096-byte pages, 25600
  // pages * 4 / 1024 is 100 MB. An unreadable file gives 0, which never exceeds the limit.
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// gzip of `data`; empty when it fails.
QByteArray Gzip(const QByteArray& data) {
  z_stream z{};
  // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
  // own.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return {};
  // The bound is large enough for the whole result, so a single Z_FINISH call can complete; the
  // buffer is cut to the real length afterwards.
  QByteArray out(static_cast<int>(deflateBound(&z, static_cast<uLong>(data.size()))),
                 Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const bool ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(static_cast<int>(z.total_out));
  deflateEnd(&z);
  return ok ? out : QByteArray();
}

// Reasons speak of the report's files by their names: the server's folders
// are nobody's business.
QString WithoutFolders(QString text, const QStringList& folders) {
  for (const QString& folder : folders) text.replace(folder, QString());
  // Collapsing whitespace also turns line breaks into spaces, which keeps a reason from splitting
  // the one-line result.
  return text.simplified();
}

// Prepares one report into folder/answer.
Outcome Render(const std::vector<std::string>& job, QByteArray& digest, bool& gzipped) {
  // The caller has already checked that there are six fields, so they are indexed directly.
  const QString folder = QString::fromStdString(job[0]) + "/";
  const QString report = QString::fromStdString(job[1]);
  const std::string format = job[2];
  const bool gzip = job[3] == "1";
  const QString data = QString::fromStdString(job[4]);
  const QString templatePath = QString::fromStdString(job[5]);
  const QString answer = folder + kAnswerFile;
  Outcome o;
  // The data file is read through a link in the job's folder, where the
  // description and the row files are made.
  const QString dataName = report + ".pfd";
  if (!QFile::link(data, folder + dataName)) {
    o.status = 500;
    o.reasons << QString("Не удается открыть файл данных %1").arg(dataName);
    return o;
  }
  try {
    auto prepared = ReportJob::Prepare({folder.toStdString(), folder.toStdString(),
                                        dataName.toStdString(), report.toStdString() + ".ini"},
                                       templatePath);
    auto run = prepared->Render(o.reasons);
    if (!run) {
      o.status = 422;
      // Goes first, as a headline over the details that Render has put into the list.
      o.reasons.prepend(QString("Отчёт \"%1\" не построен").arg(report));
      return o;
    }
    bool written = false;
    std::string error;
    if (format == kReportFormats[0].name) {
      written = WriteReportPdf(*run->document(), answer);
    } else {
      written = WritePagesAs(format, PagesOf(*run, RenderDpi()), answer.toStdString(),
                             report.toStdString(), SystemDecimalSeparator(), error);
    }
    if (!written) {
      o.status = 500;
      o.reasons << QString("Не удается записать отчёт \"%1\"").arg(report);
      if (!error.empty()) o.reasons << QString::fromStdString(error);
      return o;
    }
  } catch (const PrintDataError& e) {
    o.status = 422;
    o.reasons << QString::fromStdString(e.what());
    return o;
  } catch (const TemplateError& e) {
    o.status = 422;
    o.reasons << QString::fromStdString(e.what());
    return o;
  } catch (const std::exception& e) {
    o.status = 500;
    o.reasons << QString::fromStdString(e.what());
    return o;
  }
  QFile file(answer);
  if (!file.open(QIODevice::ReadOnly)) {
    o.status = 500;
    o.reasons << QString("Не удается прочитать отчёт \"%1\"").arg(report);
    return o;
  }
  const QByteArray body = file.readAll();
  file.close();
  // Taken before compression, so the digest is that of the plain report even when the file ends up
  // gzipped. Earlier returns leave it empty.
  digest = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
  bool compressible = false;
  for (const ReportFormat& f : kReportFormats)
    compressible = compressible || (f.name == format && f.compressible);
  gzipped = false;
  if (gzip && compressible) {
    // For a body of 1000 bytes the packed form must be under 900: 899 is stored, 900 is not.
    const QByteArray packed = Gzip(body);
    // Only where it pays: a tenth smaller at least.
    if (!packed.isEmpty() && packed.size() < body.size() - body.size() / 10 &&
        file.open(QIODevice::WriteOnly) && file.write(packed) == packed.size())
      gzipped = true;
    file.close();
    // Packed data is shorter than the body, so a different size here means a failed write has
    // already overwritten the file, and the plain body is put back.
    if (!gzipped && file.size() != body.size() && file.open(QIODevice::WriteOnly)) file.write(body);
  }
  return o;
}

}  // namespace

int RunRenderWorker(int argc, char* argv[]) {
  if (argc != 4) return 2;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the server
  // The death signal covers only a parent that ends after the call above. One that ended earlier
  // has left this process to process 1.
  if (::getppid() == 1) return 1;
  // Text that is not a number reads as 0 and is raised to 1, so the worker then retires after one
  // report.
  const long reports = std::max(1L, std::atol(argv[2]));
  const long memoryMb = std::max(1L, std::atol(argv[3]));
  FILE* results = ::fdopen(kWorkerResultFd, "w");
  if (!results) return 2;
  // Must come before QApplication, which picks its platform when constructed; offscreen needs no
  // display. A value already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ConfigureReportScripts();
  QApplication app(argc, argv);
  // Counts the report in hand, not those finished: with a limit of 200, the 200th result line
  // carries the retiring flag.
  for (long done = 1;; ++done) {
    std::string line;
    if (!std::getline(std::cin, line)) return 0;
    const std::vector<std::string> job = SplitFields(line);
    // Empty fields are kept by the split, so five tabs always make six fields.
    if (job.size() != 6) return 2;
    QByteArray digest;
    bool gzipped = false;
    const Outcome o = Render(job, digest, gzipped);
    // Dropping the last part of a path leaves its folder: "/srv/forms/a.pfd" gives "/srv/forms/".
    const QStringList folders{QString::fromStdString(job[0]) + "/",
                              QString::fromStdString(job[5]).section('/', 0, -2) + "/",
                              QString::fromStdString(job[4]).section('/', 0, -2) + "/"};
    QStringList reasons;
    for (const QString& r : o.reasons) {
      const QString clean = WithoutFolders(r, folders);
      if (!clean.isEmpty()) reasons << clean;
    }
    const bool retiring = done >= reports || ResidentMb() > memoryMb;
    // A dash stands for an absent digest or encoding, so those fields are never empty.
    std::fprintf(results, "%d\t%d\t%s\t%s\t%s\n", o.status, retiring ? 1 : 0,
                 digest.isEmpty() ? "-" : digest.constData(), gzipped ? "gzip" : "-",
                 reasons.join(QChar(kReasonSeparator)).replace('\t', ' ').toUtf8().constData());
    // Needed for each line: the stream may hold it back while the server waits, and _exit does not
    // flush it.
    std::fflush(results);
    if (retiring) ::_exit(0);  // the server replaces it; nothing to tidy
  }
}

}  // namespace quillon
