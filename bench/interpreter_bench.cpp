// The reader into the cell model, without drawing: plain text, scrolling
// lines, and a stream dense with commands. Each benchmark feeds the same
// kind of 32096-byte blocks a socket would deliver.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "terminal/session/reader/transport_link.h"
#include "terminal/session/testing/interpreter_fixture.h"
#include "terminal/session/traffic_log.h"
#include "terminal/session/transport.h"
#include "tools/testhost/test_host.h"

namespace terminal::session {
namespace {

constexpr std::size_t kBlock = TImpThread::kBufferSize;

// Serves consecutive block-sized slices of a stream, over and over, one per
// benchmark iteration.
class StreamLink : public HostLink {
 public:
  StreamLink(benchmark::State& state, std::string stream)
      : state_(state), stream_(std::move(stream)) {}
  bool ReceiveBlock(void* buffer, std::size_t capacity, std::size_t& count) override {
    if (!state_.KeepRunning()) return false;
    count = std::min(capacity, kBlock);
    if (offset_ + count > stream_.size()) offset_ = 0;
    std::copy_n(stream_.data() + offset_, count, static_cast<char*>(buffer));
    offset_ += count;
    bytes_ += count;
    return true;
  }
  bool SendBlock(const void*, std::size_t) override { return true; }
  void ReportSocketError(int) override {}
  std::int64_t bytes() const { return bytes_; }

 private:
  benchmark::State& state_;
  std::string stream_;
  std::size_t offset_ = 0;
  std::int64_t bytes_ = 0;
};

void RunStream(benchmark::State& state, int cols, int rows, bool extended, std::string stream) {
  // Whole blocks only, so that no block is cut short at the stream's end.
  const std::size_t whole = stream.size() / kBlock * kBlock;
  stream.resize(whole);
  InterpreterFixture::Options o;
  o.cols = cols;
  o.rows = rows;
  o.extended = extended;
  o.render = false;
  InterpreterFixture f(o);
  StreamLink link(state, std::move(stream));
  f.core.Connect(link, f.frontEnd, f.settings, &f.ui).Execute();
  state.SetBytesProcessed(link.bytes());
}

std::string Repeat(const std::string& unit, std::size_t size) {
  std::string s;
  s.reserve(size + unit.size());
  while (s.size() < size) s += unit;
  return s;
}

constexpr std::size_t kStreamSize = 64 * kBlock;

void BM_PlainText(benchmark::State& state) {
  std::string unit;
  for (int i = 0; i < 95; ++i) unit.push_back(char(' ' + i));
  RunStream(state, 80, 25, false, Repeat(unit, kStreamSize));
}
BENCHMARK(BM_PlainText);

void BM_ScrollingLines(benchmark::State& state) {
  std::string stream;
  for (int line = 0; stream.size() < kStreamSize; ++line) {
    std::string text(80, ' ');
    for (int i = 0; i < 80; ++i) text[i] = char('!' + (line + i) % 90);
    stream += text + "\r\n";
  }
  RunStream(state, int(state.range(0)), int(state.range(1)), false, std::move(stream));
}
BENCHMARK(BM_ScrollingLines)->Args({80, 25})->Args({200, 60});

// What a host application sends to paint its forms: cursor moves, colour
// changes, short fields, clears to the end of the row, region scrolls.
void BM_CommandDense(benchmark::State& state) {
  std::string stream;
  for (int n = 0; stream.size() < kStreamSize; ++n) {
    const char col = char(1 + n % 70), row = char(1 + n % 24);
    stream += std::string("\0\x07", 2) + col + row;
    stream += std::string("\0\x04", 2) + char(0x10 + n % 0x60);
    stream += "Field" + std::to_string(n % 100);
    if (n % 7 == 0) stream += std::string("\0\x03", 2);
    if (n % 13 == 0) stream += std::string("\0\x1c\x01\x05\x50\x14\x07\x01", 8);
    if (n % 17 == 0) stream += std::string("\0\x1d\x0a\x02\x3c\x0a\x1e\x01", 8);
    if (n % 5 == 0) stream += std::string("\0\x0b", 2);
  }
  RunStream(state, 80, 25, true, std::move(stream));
}
BENCHMARK(BM_CommandDense);

// End to end: a host on a loopback socket sends 200 MB of 80-column lines;
// the real reader thread receives them in blocks of up to 32096 bytes and
// puts them on an 80 x 25 screen. Timed from the connect until the reader
// has drained the stream (the host then closes and the session ends).
void BM_LoopbackDrain(benchmark::State& state) {
  constexpr std::size_t kTotal = 200u << 20;
  std::string chunk;
  for (int line = 0; chunk.size() < (1u << 20); ++line) {
    std::string text(80, ' ');
    for (int i = 0; i < 80; ++i) text[i] = char('!' + (line + i) % 90);
    chunk += text + "\r\n";
  }
  const std::size_t chunks = (kTotal + chunk.size() - 1) / chunk.size();
  testhost::Listener host([&](testhost::Peer& peer, int) {
    for (std::size_t i = 0; i < chunks; ++i)
      if (!peer.Send(chunk)) return;
    peer.Close();
  });
  for (auto _ : state) {
    SessionSettings settings;
    HeadlessFrontEnd frontEnd;
    TrafficLog log;
    Transport transport(settings, frontEnd, log);
    transport.SetServer("127.0.0.1", host.port());
    if (!transport.Connect()) {
      state.SkipWithError("no connection");
      return;
    }
    terminal::core::TerminalCore core(80, 25);
    core.Connect(transport, frontEnd, settings).Start();
    frontEnd.WaitForClose(std::chrono::minutes(2));
    transport.CloseConnection();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * chunks * chunk.size()));
}
BENCHMARK(BM_LoopbackDrain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace terminal::session

BENCHMARK_MAIN();
