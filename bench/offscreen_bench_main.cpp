// The main of the benchmarks that draw with Qt: Qt's offscreen platform
// (unless the environment names another), then the benchmarks.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
