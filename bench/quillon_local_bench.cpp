// A print-data file of 100 000 rows of 5 columns prepared to PDF the way
// the client does in local mode (description, row files, report run, PDF).
// Then, as the preview's exports do, the same run again to PDF and to a
// spreadsheet. Reports the time and the process's peak memory; the goal on
// the development machine is under 10 s to the first PDF and under 200 MB.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <fstream>

#include "quillon/common/form_test_support.h"
#include "quillon/common/oro_pages.h"
#include "quillon/common/page_exports.h"
#include "quillon/common/report_job.h"
#include "quillon/common/report_output.h"
#include "tests/temp_dir.h"

namespace quillon {
namespace {

constexpr int kRows = 100000;

// The orders data streamed to the file, never held whole in memory.
void WriteOrders(const std::string& path, int rows) {
  testing::TestPrintData description = testing::OrdersData(0);
  std::string d = description.Description();
  d.replace(d.find("RowC=0"), 6, "RowC=" + std::to_string(rows));
  std::ofstream out(path, std::ios::binary);
  out << d.size() << "#" << d;
  const char* clients[] = {"Альфа", "Бета", "Гамма"};
  for (int i = 0; i < rows; ++i)
    out << testing::Value(clients[static_cast<long>(i) * 3 / rows])
        << testing::Value("Товар " + std::to_string(i + 1))
        << testing::Value(std::to_string(i + 1) + ".50") << testing::Value(std::to_string(i % 7))
        << testing::Value("примечание");
  out << testing::Value("Иванов");
}

long PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

void LocalModeToPdf(benchmark::State& state) {
  tests::TempDir dir;
  const std::string folder = dir.path() + "/";
  WriteOrders(dir.File("data.pfd"), kRows);
  std::ofstream(dir.File("form.qpf"))
      << testing::OrdersTemplate(testing::Field("qty", "Qty", "14.5cm", "1cm", "right") +
                                 testing::Field("note", "Note", "15.8cm", "3cm"));
  int pages = 0;
  double prepare = 0, render = 0, pdf = 0, pdf_again = 0, xlsx = 0, render_MB = 0, pdf_MB = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    auto job = ReportJob::Prepare({folder, folder, "data.pfd", "desc.ini"},
                                  QString::fromStdString(dir.File("form.qpf")));
    prepare = clock.restart() / 1000.0;
    QStringList errors;
    auto run = job->Render(errors);
    render = clock.restart() / 1000.0;
    render_MB = static_cast<double>(PeakMegabytes());
    if (!run || !WriteReportPdf(*run->document(), QString::fromStdString(dir.File("out.pdf")))) {
      state.SkipWithError(errors.join("; ").toStdString().c_str());
      return;
    }
    pdf = clock.restart() / 1000.0;
    pdf_MB = static_cast<double>(PeakMegabytes());
    // The preview's exports: the same run, no second one.
    std::string error;
    if (!WriteReportPdf(*run->document(), QString::fromStdString(dir.File("again.pdf")))) {
      state.SkipWithError("second PDF");
      return;
    }
    pdf_again = clock.restart() / 1000.0;
    if (!WriteXlsx(PageStreamOf(*run, RenderDpi()), dir.File("out.xlsx"), '.', error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    xlsx = clock.restart() / 1000.0;
    pages = run->pageCount();
  }
  state.counters["pages"] = pages;
  state.counters["prepare_s"] = prepare;
  state.counters["render_s"] = render;
  state.counters["pdf_s"] = pdf;
  state.counters["pdf_again_s"] = pdf_again;
  state.counters["xlsx_s"] = xlsx;
  state.counters["render_peak_MB"] = render_MB;
  state.counters["pdf_peak_MB"] = pdf_MB;
  state.counters["peak_MB"] = static_cast<double>(PeakMegabytes());
}
BENCHMARK(LocalModeToPdf)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  quillon::ConfigureReportScripts();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
