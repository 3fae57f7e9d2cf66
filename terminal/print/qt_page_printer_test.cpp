// Font printing end to end: the print channel with the real print styles,
// the QPrinter on a private CUPS server, and the PDFs that come out.
#include "print/qt/qt_page_printer.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "print/style/style_layout.h"
#include "print/testing/cups_test_jobs.h"
#include "print/testing/style_test_support.h"
#include "terminal/print/host_outputs.h"
#include "terminal/print/print_channel.h"
#include "terminal/print/program_starts.h"
#include "terminal/print/style_channel_host.h"
#include "terminal/session/testing/scripted_host_command.h"
#include "tests/cups/cups_server.h"
#include "tests/scoped_env.h"
#include "tests/temp_dir.h"

namespace terminal::print {
namespace {

namespace st = ::print::style;
using tests::CupsServer;

struct NoQuestions : ::print::StyleUi {
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  void ShowMessage(const std::string&) override {}
};

// Words of a PDF with their boxes (points, from the top left of the page).
struct Word {
  int page;
  double xMin, yMin, xMax, yMax;
  std::string text;
};
struct PdfLayout {
  double width = 0, height = 0;  // of the first page
  int pages = 0;
  std::vector<Word> words;
  const Word* Find(const std::string& text) const {
    for (const Word& w : words)
      if (w.text == text) return &w;
    return nullptr;
  }
};

PdfLayout ReadLayout(const std::string& pdf) {
  const std::string html = pdf + ".html";
  const std::string cmd = "pdftotext -bbox -enc UTF-8 '" + pdf + "' '" + html + "' 2>/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(html);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  PdfLayout layout;
  const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::size_t pos = 0;
  for (;;) {
    const std::size_t nextPage = text.find("<page ", pos);
    const std::size_t end = text.find("</page>", pos);
    if (nextPage == std::string::npos || end == std::string::npos) break;
    const std::string body = text.substr(nextPage, end - nextPage);
    ++layout.pages;
    std::smatch m;
    if (layout.pages == 1 && std::regex_search(body, m, page)) {
      layout.width = std::stod(m[1]);
      layout.height = std::stod(m[2]);
    }
    for (auto it = std::sregex_iterator(body.begin(), body.end(), word);
         it != std::sregex_iterator(); ++it)
      layout.words.push_back({layout.pages, std::stod((*it)[1]), std::stod((*it)[2]),
                              std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    pos = end + 7;
  }
  return layout;
}

class FontPrintingTest : public ::testing::Test {
 protected:
  // The CUPS server comes first, before the application starts any thread.
  void SetUp() override {
    cups_ = std::make_unique<CupsServer>();
    static int argc = 1;
    static char arg0[] = "terminal_print_qt_tests";
    static char* argv[] = {arg0, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    store_ = std::make_unique<platform::SettingsStore>(cups_->home() + "/registry.sqlite");
    device_ = std::make_unique<::print::QtPrinterDevice>();
    styles_ = std::make_unique<::print::PrintStyles>(*store_, *device_, ui_);
    pages_ = std::make_unique<::print::QtPagePrinter>(*device_, *styles_);
    raw_ = ::print::MakeCupsRawPrinter();
    host_ = std::make_unique<StyleChannelHost>(*styles_, *store_, ChannelHooks{});
    channel_ = std::make_unique<PrintChannel>(*host_, *pages_, *raw_, PrintChannelConfig{});
    platform::RegIni(*store_, styles_->settingsKey()).WriteInteger(st::kAlwaysShowMenu, "", 0);
  }
  void TearDown() override {
    channel_.reset();
    host_.reset();
    raw_.reset();
    pages_.reset();
    styles_.reset();
    device_.reset();
    store_.reset();
    cups_.reset();
  }

  void Style(const std::string& printer,
             std::initializer_list<std::pair<const char*, const char*>> values) {
    ::print::testing::WriteCurrentStyle(*store_, printer, values);
  }
  void Print(std::string bytes) {
    channel_->PrintText(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
  }
  void Open() {
    auto reply = channel_->OpenPrintChannel("Test", "");
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->substr(0, 1), "1");
    ASSERT_EQ(channel_->state(), PrintChannel::State::FontPrinting);
  }
  // The PDF that Qt made for job `count` of a raw queue, as the queue kept it.
  PdfLayout RawPdf(const std::string& queue = CupsServer::kRawQueue, std::size_t count = 1) {
    auto jobs = cups_->WaitForRawJobs(queue, count);
    EXPECT_EQ(jobs.size(), count);
    const std::string path = cups_->root() + "/qt-job.pdf";
    std::ofstream(path, std::ios::binary) << (jobs.size() < count ? "" : jobs[count - 1]);
    return ReadLayout(path);
  }

  std::unique_ptr<CupsServer> cups_;
  std::unique_ptr<platform::SettingsStore> store_;
  std::unique_ptr<::print::QtPrinterDevice> device_;
  NoQuestions ui_;
  std::unique_ptr<::print::PrintStyles> styles_;
  std::unique_ptr<::print::QtPagePrinter> pages_;
  std::unique_ptr<::print::RawPrinter> raw_;
  std::unique_ptr<StyleChannelHost> host_;
  std::unique_ptr<PrintChannel> channel_;
};

constexpr double kPointsPerMm = 72.0 / 25.4;

TEST_F(FontPrintingTest, LinesStartAtTheLeftMarginOneBelowTheOther) {
  Style(CupsServer::kRawQueue, {{st::kFontName, "Liberation Mono"},
                                {st::kFontSize, "12"},
                                {st::kLeftBound, "30"},
                                {st::kUpBound, "40"},
                                {st::kDownBound, "10"}});
  Open();
  Print("Total\r\n12");
  channel_->ClosePrintChannel();
  const PdfLayout pdf = RawPdf();
  EXPECT_EQ(pdf.pages, 1);
  EXPECT_LT(pdf.width, pdf.height) << "portrait";
  const Word* total = pdf.Find("Total");
  const Word* twelve = pdf.Find("12");
  ASSERT_TRUE(total && twelve);
  EXPECT_NEAR(total->xMin, twelve->xMin, 0.5) << "both at the left margin";
  // 30 mm from the printable area's edge, which lies inside the page.
  EXPECT_GE(total->xMin, 30 * kPointsPerMm - 1);
  EXPECT_LT(total->xMin, 40 * kPointsPerMm);
  EXPECT_GE(total->yMin, 40 * kPointsPerMm - 1);
  // The next line one font height (12 pt and a little) further down.
  EXPECT_GT(twelve->yMin - total->yMin, 11.0);
  EXPECT_LT(twelve->yMin - total->yMin, 18.0);
}

// The first line's cell starts at the style's margins counted from the
// corner of the printable area that the queue's PPD gives, nothing added:
// on paper printable to its edges, and on one with 18/36 pt margins (left
// and right, top and bottom; in landscape the other way round).
TEST_F(FontPrintingTest, FirstLineSitsAtTheMarginsFromThePrintableCorner) {
  constexpr double kMmTolerance = 0.3;
  struct Queue {
    const char* name;
    CupsServer::ImageableMargins area;
  } queues[] = {{"Halden_Edge", {0, 0, 0, 0}}, {"Halden_Margins", {18, 36, 18, 36}}};
  struct Margins {
    const char* left;
    const char* top;
    double leftMm, topMm;
    bool landscape;
  } margins[] = {{"0", "0", 0, 0, false}, {"25", "40", 25, 40, false}, {"25", "40", 25, 40, true}};
  for (const Queue& q : queues) {
    cups_->AddRawQueue(q.name, q.area);
    std::size_t jobs = 0;
    for (const Margins& m : margins) {
      const std::string what = std::string(q.name) + " margins " + m.left + "/" + m.top + " mm" +
                               (m.landscape ? " landscape" : "");
      SCOPED_TRACE(what);
      Style(q.name, {{st::kFontName, "Liberation Mono"},
                     {st::kFontSize, "12"},
                     {st::kLeftBound, m.left},
                     {st::kUpBound, m.top},
                     {st::kDownBound, "10"},
                     {st::kOrientation, m.landscape ? "1" : "0"}});
      Open();
      Print("Mark");
      channel_->ClosePrintChannel();
      const PdfLayout pdf = RawPdf(q.name, ++jobs);
      const Word* mark = pdf.Find("Mark");
      ASSERT_TRUE(mark);
      EXPECT_EQ(pdf.width > pdf.height, m.landscape);
      const double xMm = mark->xMin / kPointsPerMm, yMm = mark->yMin / kPointsPerMm;
      std::printf("%s: text at %.2f/%.2f mm\n", what.c_str(), xMm, yMm);
      const double areaLeft = m.landscape ? q.area.top : q.area.left;
      const double areaTop = m.landscape ? q.area.left : q.area.top;
      EXPECT_NEAR(xMm, areaLeft / kPointsPerMm + m.leftMm, kMmTolerance);
      EXPECT_NEAR(yMm, areaTop / kPointsPerMm + m.topMm, kMmTolerance);
    }
  }
}

TEST_F(FontPrintingTest, EjectsAndPageBreaks) {
  Style(CupsServer::kRawQueue, {{st::kFontName, "Liberation Mono"},
                                {st::kFontSize, "20"},
                                {st::kUpBound, "10"},
                                {st::kDownBound, "100"}});
  Open();
  Print("first");
  channel_->EjectPageCommand();
  channel_->EjectPageCommand();
  // 60 lines of 20 points cannot fit above a 100 mm bottom margin.
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += "line" + std::to_string(i) + "\r\n";
  Print(lines);
  channel_->EjectPageCommand();
  channel_->ClosePrintChannel();
  const PdfLayout pdf = RawPdf();
  const Word* first = pdf.Find("first");
  const Word* line0 = pdf.Find("line0");
  ASSERT_TRUE(first && line0);
  EXPECT_EQ(first->page, 1);
  EXPECT_EQ(line0->page, 3) << "the second eject started the page the first asked for";
  EXPECT_GE(pdf.pages, 4) << "the lines went on over a page break";
  ASSERT_NE(pdf.Find("line59"), nullptr);
  EXPECT_EQ(pdf.Find("line59")->page, pdf.pages) << "no empty page after the last eject";
  // Every line starts above the bottom margin.
  for (const Word& w : pdf.words)
    EXPECT_LT(w.yMin, pdf.height - 100 * kPointsPerMm) << w.text << " on page " << w.page;
  const Word* top = nullptr;
  for (const Word& w : pdf.words)
    if (w.page == 4 && (!top || w.yMin < top->yMin)) top = &w;
  ASSERT_TRUE(top);
  EXPECT_NEAR(top->yMin, line0->yMin, 0.5) << "a new page starts at the top margin";
}

TEST_F(FontPrintingTest, LandscapeAndCopiesReachTheQueue) {
  Style(CupsServer::kRawQueue, {{st::kOrientation, "1"}, {st::kCopies, "2"}});
  ASSERT_EQ(cups_->RunTool({"cupsdisable", CupsServer::kRawQueue}), 0);
  Open();
  Print("wide");
  channel_->ClosePrintChannel();
  // CUPS makes the copies of a Qt job itself.
  auto pending = ::print::testing::PendingJobs(CupsServer::kRawQueue);
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].name, "Test");
  EXPECT_EQ(pending[0].copies, 2);
  ASSERT_EQ(cups_->RunTool({"cupsenable", CupsServer::kRawQueue}), 0);
  const PdfLayout pdf = RawPdf();
  EXPECT_GT(pdf.width, pdf.height) << "the page Qt drew is landscape";
  EXPECT_EQ(pdf.pages, 1);
}

TEST_F(FontPrintingTest, CyrillicTextOnThePdfQueue) {
  Style(CupsServer::kPdfQueue, {{st::kFontName, "Liberation Sans"},
                                {st::kFontSize, "14"},
                                {st::kFontCharset, "204"},
                                {st::kTranslatePrinting, "1"}});
  Open();
  Print("\x91\xE7\xA5\xE2 \xAD\xA0 \xAE\xAF\xAB\xA0\xE2\xE3\r\nTotal 12");  // "Счет на оплату"
  channel_->ClosePrintChannel();
  auto pdfs = cups_->WaitForPdfFiles(CupsServer::kPdfQueue, 1);
  ASSERT_EQ(pdfs.size(), 1u);
  const std::string text = CupsServer::PdfText(pdfs[0]);
  EXPECT_NE(text.find("Счет на оплату"), std::string::npos) << text;
  EXPECT_NE(text.find("Total 12"), std::string::npos) << text;
}

// The host's print commands through the terminal's outputs, into the real
// queues: code byte and arguments as the host sends them after NUL.
class HostPrintPathTest : public FontPrintingTest {
 protected:
  HostOutputsSetup Setup(std::vector<std::string>* previews = nullptr) {
    HostOutputsSetup setup(*styles_, *store_, *pages_, ChannelConfigFrom("27,69", false, false));
    setup.SetStartPreview([previews](const std::string& name) {
      if (previews) previews->push_back(name);
      return true;
    });
    return setup;
  }
  void MakeOutputs(std::vector<std::string>* previews = nullptr) {
    outputs_ = std::make_unique<HostOutputs>(Setup(previews));
  }
  std::string Command(std::uint8_t code, const std::string& args) {
    terminal::session::testing::ScriptedHostCommand io;
    io.in = args;
    outputs_->commands().Run(code, io);
    EXPECT_EQ(io.pos, args.size());
    return io.out;
  }
  void Setting(const char* key, long value) {
    platform::RegIni(*store_, styles_->settingsKey()).WriteInteger(key, "", value);
  }
  std::unique_ptr<HostOutputs> outputs_;
};

TEST_F(HostPrintPathTest, RawJobHoldsTheHostsBytesAndTheEjectSequence) {
  Style(CupsServer::kRawQueue, {{st::kPrintTtFont, "0"}});
  MakeOutputs();
  const std::string reply = Command(12, std::string("Raw\x1b"
                                                    "COPIES=1\0",
                                                    13));
  EXPECT_EQ(reply.substr(0, 12), "1FONT_NAME=#");
  EXPECT_EQ(reply.back(), '\x1b');
  // 0x00, 0x01 and ESC escaped as 0x01 + byte + 100; 0xFF as it is.
  Command(32, std::string("A\x01\x64\x01\x65\xFF\x01\x7F"
                          "B\0",
                          10));
  Command(55, "");
  Command(32, std::string("C\0", 2));
  Command(13, "");
  auto jobs = cups_->WaitForRawJobs(CupsServer::kRawQueue, 1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], std::string("A\x00\x01\xFF\x1b"
                                 "B\x1b"
                                 "EC",
                                 9));
}

TEST_F(HostPrintPathTest, SecondOpenAndCloseWithoutOpen) {
  Style(CupsServer::kRawQueue, {{st::kPrintTtFont, "0"}});
  MakeOutputs();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Command(13, ""), "");
  ASSERT_EQ(Command(12, std::string("One\x1b\0", 5)).substr(0, 1), "1");
  EXPECT_EQ(Command(12, std::string("Two\x1b\0", 5)), "");
  Command(32, std::string("kept\0", 5));
  Command(13, "");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error:Повторное выключение вывода на принтер"), std::string::npos) << err;
  EXPECT_NE(err.find("Error:Повторное открытие вывода на принтер"), std::string::npos) << err;
  EXPECT_EQ(cups_->WaitForRawJobs(CupsServer::kRawQueue, 1), std::vector<std::string>{"kept"});
}

TEST_F(HostPrintPathTest, SinksByTheThreeRules) {
  std::vector<std::string> previews;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(cups_->home().c_str()), 0) << "the preview file goes to the working folder";
  // Preview device chosen earlier, selection not shown, font printing: the
  // preview file.
  Style(CupsServer::kRawQueue, {});
  Setting(st::kOutputDev, 1);
  MakeOutputs(&previews);
  ASSERT_EQ(Command(12, std::string("P\x1b\0", 3)).substr(0, 1), "1");
  EXPECT_EQ(outputs_->channel().state(), PrintChannel::State::PreviewFile);
  Command(32, std::string("page\0", 5));
  Command(55, "");
  Command(13, "");
  EXPECT_EQ(previews, std::vector<std::string>{"prev.txt"});
  std::ifstream preview(cups_->home() + "/prev.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(preview), {}), "page\x1b");

  // The same settings with raw printing in the style: a raw job.
  Style(CupsServer::kRawQueue, {{st::kPrintTtFont, "0"}});
  ASSERT_EQ(Command(12, std::string("R\x1b\0", 3)).substr(0, 1), "1");
  EXPECT_EQ(outputs_->channel().state(), PrintChannel::State::RawPrinting);
  Command(13, "");

  // The printer device: font printing on the style's queue.
  Setting(st::kOutputDev, 0);
  Style(CupsServer::kRawQueue, {{st::kPrintTtFont, "1"}});
  ASSERT_EQ(Command(12, std::string("F\x1b\0", 3)).substr(0, 1), "1");
  EXPECT_EQ(outputs_->channel().state(), PrintChannel::State::FontPrinting);
  Command(32, std::string("drawn\0", 6));
  Command(13, "");
  ASSERT_EQ(chdir(cwd), 0);
  auto jobs = cups_->WaitForRawJobs(CupsServer::kRawQueue, 1);
  ASSERT_EQ(jobs.size(), 1u) << "the empty raw job printed nothing";
  EXPECT_EQ(jobs[0].substr(0, 5), "%PDF-") << "the font-printing job is Qt's PDF";
}

TEST_F(HostPrintPathTest, PrinterSelectionOnTheWindowThreadChoosesTheSink) {
  // The selection mutex "Print_Menu1" lives in a private folder, so that
  // parallel tests never take each other's.
  tests::TempDir runtime;
  tests::ScopedEnv env{"XDG_RUNTIME_DIR", runtime.path()};
  setenv("VESTREL_REGISTRY", store_->path().c_str(), 1);
  ProgramStarts starts(*store_, *styles_, ui_);
  starts.SetProgramWords("print-test-selection", "print-test-selection");
  HostOutputsSetup setup = Setup();
  int handedOver = 0;
  UseProgramStarts(setup, starts, [&](const std::function<void()>& call) {
    ++handedOver;
    call();
  });
  outputs_ = std::make_unique<HostOutputs>(std::move(setup));
  Setting(st::kAlwaysShowMenu, 1);
  Style(CupsServer::kRawQueue, {{st::kPrintTtFont, "0"}});
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(cups_->home().c_str()), 0);

  struct Case {
    const char* answer;
    char reply;
    PrintChannel::State sink;
  } cases[] = {
      {"ok:1", '1', PrintChannel::State::PreviewFile},  // preview chosen, raw style
      {"ok:0", '1', PrintChannel::State::RawPrinting},
      {"cancel", '2', PrintChannel::State::Closed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    setenv("HALDEN_TEST_ANSWER", c.answer, 1);
    const std::string reply = Command(12, std::string("Job\x1b\0", 5));
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply[0], c.reply);
    EXPECT_EQ(outputs_->channel().state(), c.sink);
    if (c.sink != PrintChannel::State::Closed) Command(13, "");
  }
  EXPECT_EQ(handedOver, 3);
  unsetenv("HALDEN_TEST_ANSWER");
  unsetenv("VESTREL_REGISTRY");
  ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
}  // namespace terminal::print
