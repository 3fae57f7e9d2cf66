/*
 * Runs the report client against servers, from the bare fetch up to the main form with its
 * preview, exports and printing. RealServer starts a quillon-server on a folder of prepared
 * reports, and its tests either call FetchReport directly or drive TMainForm through RunClient
 * while a ModalWatch handles the dialogs that open meanwhile. The failure cases use a fake HTTP
 * server with a canned answer instead and count its connections to see how often the client tried.
 * The last test starts the built programs from a shell and checks how they exit.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSet>
#include <filesystem>
#include <fstream>

#include "quillon/client/fake_http_server_test_support.h"
#include "quillon/client/main_form.h"
#include "quillon/client/report_fetch.h"
#include "quillon/common/form_test_support.h"
#include "quillon/common/modal_watch_test_support.h"
#include "quillon/common/tool_output_test_support.h"
#include "quillon/preview/page_view.h"
#include "quillon/preview/preview_window.h"
#include "tests/cups/cups_server.h"
#include "tests/server_process.h"
#include "tests/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// quillon-server on a free loopback port with the orders report.
class RealServer : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_.File("reports"));
    testing::OrdersData(40).Write(dir_.File("reports/orders.pfd"));
    std::ofstream(dir_.File("reports/orders.qpf")) << testing::OrdersTemplate();
    // This report lies beside the served folder, not in it, and is complete with its data, so
    // refusing it can be due only to where it is and not to damage.
    std::ofstream(dir_.File("secret.qpf")) << testing::OrdersTemplate();
    testing::OrdersData(1).Write(dir_.File("secret.pfd"));
    std::ofstream(dir_.File("reports/broken.qpf")) << testing::OrdersTemplate();
    std::ofstream(dir_.File("reports/broken.pfd"), std::ios::binary) << "99#[Main]";
    // Template and data are both linked, so the report "linked" would be buildable if links out of
    // the folder were followed.
    fs::create_symlink(dir_.File("secret.qpf"), dir_.File("reports/linked.qpf"));
    fs::create_symlink(dir_.File("secret.pfd"), dir_.File("reports/linked.pfd"));
    const std::string program =
        fs::path(::testing::internal::GetArgvs()[0]).parent_path() / "quillon-server";
    server_ = tests::StartOnFreePort(
        [&](int port) {
          return std::vector<std::string>{program, "--listen", "127.0.0.1:" + std::to_string(port),
                                          "--reports", dir_.File("reports")};
        },
        dir_.File("server.log"), {"QT_QPA_PLATFORM=offscreen"}, port_);
    ASSERT_TRUE(tests::PortAccepts(port_)) << server_->Output();
    // RunClient passes this same folder to TMainForm, so the file has to be there before a client
    // is made.
    std::ofstream(dir_.File("QuillonClient.inf"), std::ios::binary) << "8.0";
  }
  // The number of tries and the pause between them stay at their defaults here.
  FetchSettings Settings(const QString& report) {
    FetchSettings s;
    s.host = "127.0.0.1";
    s.port = port_;
    s.timeoutSeconds = 60;
    s.report = report;
    return s;
  }
  // The client for the report "orders" of this server, in `mode` (0 print,
  // 1 preview), run until its window closes (at most a minute).
  std::unique_ptr<TMainForm> RunClient(const std::string& mode) {
    auto form = std::make_unique<TMainForm>(
        *ClientArgs::Parse({"127.0.0.1", std::to_string(port_), "orders", mode, "", "5.4", "0"}),
        dir_.path() + "/");
    form->show();
    // These rounds drive the form. A modal window opened by it runs its own event loop inside one
    // of them, where the ModalWatch of the test meets it. If the rounds run out the form comes
    // back still visible, so callers check isVisible and show Memo1 on failure.
    for (int i = 0; i < 1200 && form->isVisible(); ++i)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    return form;
  }
  // Destroyed last of the three, after `server_`, which works on files in this folder.
  tests::TempDir dir_;
  std::unique_ptr<tests::ServerProcess> server_;
  int port_ = 0;
};

TEST_F(RealServer, PreparesTheReportAsPdf) {
  const FetchResult r = FetchReport(Settings("orders"));
  ASSERT_TRUE(r.ok) << r.errors.join("\n").toStdString();
  ASSERT_TRUE(r.pdf.startsWith("%PDF"));
  const std::string pdf = dir_.File("got.pdf");
  // The PDF is written to disk because pdftotext reads a file; the "-" makes it print the text to
  // standard output.
  std::ofstream(pdf, std::ios::binary).write(r.pdf.constData(), r.pdf.size());
  const QString text = testing::RunTool("pdftotext", {QString::fromStdString(pdf), "-"});
  // Item 40 is the last of the 40 rows, so finding it shows that the report was not cut short.
  EXPECT_TRUE(text.contains("Товар 40"));
  EXPECT_TRUE(text.contains("ООО 'Ромашка'"));
  EXPECT_TRUE(server_->Output().find("GET /reports/orders") != std::string::npos)
      << server_->Output();
}

// The whole answer to one GET over a plain socket.
std::string HttpGet(int port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(static_cast<uint16_t>(port));
  std::string answer;
  // A failed connection leaves the answer empty, which then fails the caller's check of the status
  // line.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[65536];
    // Reads until the server closes the connection or an error comes. There is no time limit, so a
    // server that kept the connection open would block the calling thread.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
      answer.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

TEST_F(RealServer, ServesSeveralClientsAtOnce) {
  std::vector<std::thread> clients;
  std::vector<std::string> answers(6);
  // Odd numbers ask for the real report and even ones for a missing one, three of each, so errors
  // and PDFs are produced side by side and a mixed-up answer would show. Each thread writes only
  // its own element, read after the joins.
  for (std::size_t i = 0; i < answers.size(); ++i)
    clients.emplace_back(
        [&, i] { answers[i] = HttpGet(port_, i % 2 ? "/reports/orders" : "/reports/nope"); });
  for (auto& t : clients) t.join();
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].rfind(i % 2 ? "HTTP/1.1 200 OK" : "HTTP/1.1 404", 0), 0u)
        << answers[i].substr(0, 200);
    if (i % 2) {
      EXPECT_NE(answers[i].find("\r\n\r\n%PDF"), std::string::npos);
    }
  }
}

TEST_F(RealServer, RefusesUnknownAndOutsideNamesWithAReason) {
  struct Case {
    const char* name;
    const char* reason;
  };
  // A link out of the folder gets the same words as a missing report, so the answer does not tell
  // that it exists. The escaped slash is refused for the form of the name, and "broken" is found
  // but fails on its data.
  for (const Case& c :
       {Case{"nope", "Нет отчёта \"nope\""}, Case{"linked", "Нет отчёта \"linked\""},
        Case{"..%2Fsecret", "простым именем файла"}, Case{"broken", "повреждён"}}) {
    FetchSettings s = Settings(c.name);
    const FetchResult r = FetchReport(s);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_TRUE(r.errors.join("\n").contains(QString::fromUtf8(c.reason)))
        << r.errors.join("\n").toStdString();
  }
}

TEST_F(RealServer, ClientPreviewsTheServersReport) {
  int pages = 0;
  QString exported;
  // The watch has to exist before RunClient, since the preview opens and closes within that call.
  // Everything wanted from the preview is copied into the outer variables here, because the window
  // is closed before the checks run.
  testing::ModalWatch watch([&](QWidget* modal) {
    auto* preview = qobject_cast<TPreviewForm*>(modal);
    if (!preview) return testing::AcceptPrintRejectOthers(modal);
    // A preview without a page view gives -1, while 0 remains if no preview opened at all, so a
    // failure tells the two apart.
    pages = preview->pageView() ? preview->pageView()->pageCount() : -1;
    QString error;
    const QString html = QString::fromStdString(dir_.File("server.html"));
    if (preview->Export(ExportKind::Html, html, error)) {
      QFile f(html);
      f.open(QIODevice::ReadOnly);
      exported = QString::fromUtf8(f.readAll());
    }
    // Closing the preview ends its modal loop; until then RunClient cannot go on and see the main
    // window close.
    preview->reject();
  });
  const std::unique_ptr<TMainForm> form = RunClient("1");
  EXPECT_FALSE(form->isVisible()) << form->Memo1->toPlainText().toStdString();
  EXPECT_EQ(form->Label1->text(), "Локальная печать");
  EXPECT_EQ(pages, 2);
  EXPECT_TRUE(exported.contains("Товар 40"));
}

// The reference ("B7") of the workbook cell with this value ("s:Товар 1").
QString CellWith(const QStringList& cells, const QString& value) {
  // For the entry "B7=s:Товар 1" the part after the first '=' is compared and "B7" returned. The
  // whole value has to match, so "s:Товар 1" does not find item 17. With no match the result is an
  // empty string.
  for (const QString& c : cells)
    if (c.mid(c.indexOf('=') + 1) == value) return c.left(c.indexOf('='));
  return {};
}

TEST_F(RealServer, ExportsInServerModeAskTheServerForTheirFormat) {
  QStringList cells;
  QString html, rtf, error;
  testing::ModalWatch watch([&](QWidget* modal) {
    auto* preview = qobject_cast<TPreviewForm*>(modal);
    if (!preview) return testing::AcceptPrintRejectOthers(modal);
    const std::string xlsx = dir_.File("server.xlsx");
    // An export that fails leaves its variable empty, which the checks after RunClient report; the
    // exports behind it are still tried.
    if (preview->Export(ExportKind::Xlsx, QString::fromStdString(xlsx), error))
      cells = testing::XlsxCells(xlsx);
    if (preview->Export(ExportKind::Html, QString::fromStdString(dir_.File("server.html")), error))
      html = QString::fromStdString(tests::ReadFile(dir_.File("server.html")));
    if (preview->Export(ExportKind::Rtf, QString::fromStdString(dir_.File("server.rtf")), error))
      rtf = QString::fromStdString(tests::ReadFile(dir_.File("server.rtf")));
    preview->reject();
  });
  const std::unique_ptr<TMainForm> form = RunClient("1");
  EXPECT_FALSE(form->isVisible()) << form->Memo1->toPlainText().toStdString();
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  for (const char* asked : {"GET /reports/orders?format=xlsx", "GET /reports/orders?format=html",
                            "GET /reports/orders?format=rtf"})
    EXPECT_TRUE(server_->WaitForOutput(asked)) << asked << "\n" << server_->Output();
  // Columns as the template lays them out: each item's sum, a number, in
  // the cell right of the item (not scattered over the columns of a PDF's
  // text boxes).
  ASSERT_FALSE(cells.isEmpty()) << "the workbook does not open";
  QSet<QChar> itemColumns, sumColumns;
  // The first, a middle and the last item, so a layout that drifts further down the sheet is
  // caught as well.
  for (int i : {1, 17, 40}) {
    const QString item = CellWith(cells, QString("s:Товар %1").arg(i));
    const QString sum = CellWith(cells, QString("n:%1.5").arg(i));
    ASSERT_FALSE(item.isEmpty() || sum.isEmpty()) << i << " " << cells.join(' ').toStdString();
    // References are split after one letter: "B7" gives column B and row 7. Equal rows put the sum
    // beside its item, and the sets below collect the column letters over all three items.
    EXPECT_EQ(item.mid(1), sum.mid(1)) << "one row for item and sum " << i;
    itemColumns << item[0];
    sumColumns << sum[0];
  }
  // One letter in each set means that the column stayed the same for items 1, 17 and 40.
  EXPECT_EQ(itemColumns.size(), 1) << cells.join(' ').toStdString();
  EXPECT_EQ(sumColumns.size(), 1) << cells.join(' ').toStdString();
  EXPECT_TRUE(html.startsWith("<!DOCTYPE html") || html.startsWith("<html"))
      << html.left(100).toStdString();
  EXPECT_TRUE(html.contains("Товар 40"));
  EXPECT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.left(40).toStdString();
}

TEST_F(RealServer, ClientPrintsTheServersReportOnTheChosenQueue) {
  tests::CupsServer cups;
  // The default queue has to be set before RunClient opens the print dialog.
  cups.SetDefault(tests::CupsServer::kPdfQueue);
  testing::ModalWatch watch(testing::AcceptPrintRejectOthers);
  const std::unique_ptr<TMainForm> form = RunClient("0");
  EXPECT_FALSE(form->isVisible()) << form->Memo1->toPlainText().toStdString();
  // Exactly one modal window is expected: a preview or an error box would add its name to the
  // list.
  EXPECT_EQ(watch.seen, QStringList{"QPrintDialog"});
  // The print system may still be working when the client's window has closed, so the test waits
  // for the file.
  const auto pdfs = cups.WaitForPdfFiles(tests::CupsServer::kPdfQueue, 1);
  ASSERT_EQ(pdfs.size(), 1u);
  // Words only: the queue's ghostscript fonts lose digits to text extraction.
  EXPECT_EQ(QString::fromStdString(tests::CupsServer::PdfText(pdfs[0])).count("Итого по клиенту"),
            3);
}

// Failing servers: what the error list shows and how often it was tried.
struct FailCase {
  // `answer` is sent as it stands, so a case can break the protocol on purpose. `silent` stands
  // for a server that accepts and never answers, and `tries` is the number of connections the
  // client is expected to make.
  const char* label;
  std::string answer;
  bool silent;
  int tries;
  const char* listed;
  bool hold = false;  // the server goes on sending after the answer's start
};

// `headers` is inserted unchanged, so each header in it has to bring its own "\r\n". The length
// counts the bytes of the UTF-8 text, not its letters, as Content-Length requires.
std::string Http(const std::string& status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         headers + "Connection: close\r\n\r\n" + body;
}

// Lower-case hexadecimal over the exact bytes of the body, the form in which the cases fill
// X-Report-SHA256.
std::string Digest(const std::string& body) {
  return QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.label; }

class FailingServers : public ::testing::TestWithParam<FailCase> {};

TEST_P(FailingServers, AreListedAfterTheirTries) {
  const FailCase& c = GetParam();
  // Each case has a server of its own, so its connection count starts at zero.
  testing::FakeHttpServer server(c.answer, c.silent, c.hold);
  FetchSettings s;
  s.host = "127.0.0.1";
  s.port = server.port();
  // One second keeps the silent case short even with three tries, and it is the number that the
  // expected time-out text names.
  s.timeoutSeconds = 1;
  s.report = "orders";
  const FetchResult r = FetchReport(s);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.errors.join("\n").contains(QString::fromUtf8(c.listed)))
      << r.errors.join("\n").toStdString();
  // This tells a retried failure from a final one; the error list alone could look the same for
  // both.
  EXPECT_EQ(server.connections(), c.tries);
}

// It begins like a PDF, so the cases that send it turn on the digest or the length and not on the
// first bytes.
const std::string kPdf = "%PDF-1.4 not much of a report";

// Failures that may pass, such as 500, 503, 504, silence or a damaged transfer, are tried three
// times; 404, 422 and an oversized report once. 600,000,000 bytes exceed 512 MB (536,870,912), and
// the client has to refuse on the announced length, as that much is never delivered. "Truncated"
// carries the right digest for its 29 bytes, so only the promised 1000 expose it.
INSTANTIATE_TEST_SUITE_P(
    ServerMode, FailingServers,
    ::testing::Values(
        FailCase{"ServerErrorLines",
                 Http("500 Internal Server Error", "", "первая причина\nвторая причина\n"), false,
                 3, "первая причина\nвторая причина"},
        FailCase{"NotFoundIsNotRetried", Http("404 Not Found", "", "Нет отчёта \"orders\"\n"),
                 false, 1, "Нет отчёта"},
        FailCase{"DamagedDataIsNotRetried",
                 Http("422 Unprocessable Entity", "",
                      "Файл данных печатной формы повреждён: orders.pfd\n"),
                 false, 1, "orders.pfd"},
        FailCase{"BusyIsRetried", Http("503 Service Unavailable", "Retry-After: 1\r\n", "занят\n"),
                 false, 3, "занят"},
        FailCase{"TooSlowIsRetried",
                 Http("504 Gateway Timeout", "", "Отчёт \"orders\" не построен за 300 с\n"), false,
                 3, "не построен за 300 с"},
        FailCase{"TimesOut", "", true, 3, "не ответил за 1 с"},
        FailCase{"CorruptDigest",
                 Http("200 OK", "X-Report-SHA256: " + Digest("other") + "\r\n", kPdf), false, 3,
                 "повреждён"},
        FailCase{"NoDigest", Http("200 OK", "", kPdf), false, 3, "повреждён"},
        FailCase{"TooLargeIsRefusedAtOnce",
                 "HTTP/1.1 200 OK\r\nContent-Length: 600000000\r\n\r\n" + kPdf, false, 1,
                 "больше 512 МБ", true},
        FailCase{"Truncated",
                 "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nX-Report-SHA256: " + Digest(kPdf) +
                     "\r\n\r\n" + kPdf,
                 false, 3, "сервер"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ServerMode, FailureGrowsTheWindowAndEachActivationAddsErrors) {
  testing::FakeHttpServer server(Http("503 Service Unavailable", "", "занят\n"));
  tests::TempDir dir;
  std::ofstream(dir.File("QuillonClient.inf"), std::ios::binary) << "8.0";
  TMainForm form(*ClientArgs::Parse(
                     {"127.0.0.1", std::to_string(server.port()), "orders", "1", "2", "5.4", "0"}),
                 dir.path() + "/");
  form.show();
  // The form starts 40 high and grows when errors are listed, so any other height ends the wait.
  // The exact height is checked afterwards.
  for (int i = 0; i < 1200 && form.height() == 40; ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(form.height(), 226);
  EXPECT_TRUE(form.isVisible());
  // One word for each of the three tries.
  EXPECT_EQ(form.Memo1->toPlainText().count("занят"), 3);
  form.FormActivate();  // the next activation repeats the request
  // Three more tries add three more entries below the old ones: 3 + 3 = 6. The count is read right
  // after the call, so FormActivate has to finish its tries before it returns.
  EXPECT_EQ(form.Memo1->toPlainText().count("занят"), 6);
}

TEST(Programs, TooFewArgumentsEndWithoutAWindowAndTheServerHasHelp) {
  const fs::path bin = fs::path(::testing::internal::GetArgvs()[0]).parent_path();
  // The second client command has as many arguments as RunClient passes, but its sixth is empty.
  // For the server the status is that of grep, the last program in the pipe, so it is 0 only if
  // the Russian help text was printed. For the others, timeout reports a nonzero status when it
  // has to stop the program.
  for (const std::string& command :
       {(bin / "quillon-client").string() + " host 8080 report",
        (bin / "quillon-client").string() + " host 8080 report 1 '' '' 0",
        (bin / "quillon-designer").string() + " data.pfd form.qpf",
        "env LC_ALL=ru_RU.UTF-8 " + (bin / "quillon-server").string() +
            " --help | grep -q Использование"}) {
    // A window would keep the program running past the time-out.
    EXPECT_EQ(std::system(("timeout 60 " + command).c_str()), 0) << command;
  }
}

}  // namespace
}  // namespace quillon
