// libFuzzer target: host streams through the reader with every command on,
// the print, local file, registry and program commands included. Printing
// goes to recording devices, programs are only recorded, the print styles
// and the host's registry values live in a private settings store, and local
// files in a private folder.
//
// The first bytes choose the server type, extended mode, the printer
// selection's answer and output device, and how the stream is cut into
// blocks; the rest is the stream. When the host has gone, every output is
// closed the way a reconnect closes it; then no job may be left half open,
// no preview file may be left behind, and the cursor is still on the screen.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "print/style/style_layout.h"
#include "print/testing/recording_outputs.h"
#include "print/testing/style_test_support.h"
#include "terminal/print/host_outputs.h"
#include "terminal/print/print_file_commands.h"
#include "terminal/print/status_line_message.h"
#include "terminal/session/testing/interpreter_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace st = ::print::style;

struct Sandbox {
  std::string root;        // private folder: TMPDIR, drive roots, the store
  std::string previewDir;  // preview files only
  std::unique_ptr<platform::SettingsStore> store;
};

Sandbox& TheSandbox() {
  static Sandbox box;
  return box;
}

// The host names files with '/' and '\' and serial ports as COMn; those
// would reach past the private folder, so the stream loses them here.
void KeepNamesInside(std::string& stream) {
  for (std::size_t i = 0; i < stream.size(); ++i) {
    char& c = stream[i];
    if (c == '/' || c == '\\') c = '_';
    if ((c == 'O' || c == 'o') && i > 0 && i + 1 < stream.size() &&
        (stream[i - 1] == 'C' || stream[i - 1] == 'c') &&
        (stream[i + 1] == 'M' || stream[i + 1] == 'm'))
      c = '_';
  }
}

void ClearFolder(const std::string& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
}

// The target works in its private folder; folders named on the command
// line relative to where it was started are made absolute first.
void AbsoluteArguments(int argc, char** argv) {
  static std::vector<std::string> kept;
  kept.reserve(argc);
  const std::string here = fs::current_path().string() + "/";
  const std::string prefixFlag = "-artifact_prefix=";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind(prefixFlag, 0) == 0 && arg.size() > prefixFlag.size() &&
        arg[prefixFlag.size()] != '/')
      arg = prefixFlag + here + arg.substr(prefixFlag.size());
    else if (!arg.empty() && arg[0] != '-' && arg[0] != '/')
      arg = here + arg;
    else
      continue;
    kept.push_back(arg);
    argv[i] = kept.back().data();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  AbsoluteArguments(*argc, *argv);
  Sandbox& box = TheSandbox();
  std::string pattern = fs::temp_directory_path().string() + "/host-stream-fuzz-XXXXXX";
  if (!::mkdtemp(pattern.data())) abort();
  box.root = pattern;
  box.previewDir = box.root + "/preview";
  fs::create_directories(box.previewDir);
  fs::create_directories(box.root + "/files");
  ::setenv("TMPDIR", (box.root + "/files").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (box.root + "/files").c_str(), 1);
  if (::chdir((box.root + "/files").c_str()) != 0) abort();
  box.store = std::make_unique<platform::SettingsStore>(box.root + "/store/registry.sqlite");
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(TheSandbox().root, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  Sandbox& box = TheSandbox();
  terminal::session::InterpreterFixture::Options o;
  o.serverType = 1 + data[0] % 4;
  o.extended = data[0] & 0x10;
  o.rows = 25;
  o.cols = 80;
  const int selection = (data[1] >> 4) % 3;  // 0 nothing chosen, else Output_Dev + 1
  const long outputDev = data[1] & 1;
  const long alwaysShowMenu = (data[1] >> 1) & 1;
  const std::size_t cut = 1 + data[2];
  std::string stream(reinterpret_cast<const char*>(data) + 3, size - 3);
  KeepNamesInside(stream);

  platform::SettingsStore& store = *box.store;
  for (const std::string& key : store.ListSubkeys("")) store.DeleteKey(key);
  platform::RegIni ini(store, st::SettingsKey(st::kGuiVersion));
  ini.WriteInteger(st::kAlwaysShowMenu, "", alwaysShowMenu);
  ini.WriteInteger(st::kOutputDev, "", outputDev);

  terminal::session::InterpreterFixture f(o);
  ::print::RecordingPrinterDevice printer;
  ::print::RecordingPages pages;
  ::print::testing::RecordingUi ui;
  ::print::PrintStyles styles(store, printer, ui);
  terminal::print::ScreenOutputError flash(f.screen, [&f] { f.thread->FlushScreen(); });

  auto raw = std::make_unique<::print::RecordingRaw>();
  ::print::RecordingRaw& rawJob = *raw;
  terminal::print::PrintChannelConfig config;
  config.previewDir = box.previewDir;
  terminal::print::HostOutputsSetup setup(styles, store, pages, config);
  setup.SetRawPrinter(std::move(raw))
      .SetPrinterSelection([selection](const std::string&) { return selection; })
      // The preview program would read the file and delete it.
      .SetStartPreview([&box](const std::string& name) {
        return ::unlink((box.previewDir + "/" + name).c_str()) == 0;
      })
      .SetOutputErrorScreen(&flash)
      .SetShowMessage([](const std::string&, const std::string&) {})
      .SetRunProgram([](const std::string& commandLine) { return !commandLine.empty(); })
      .SetOpenDocument([](const std::string&) { return '1'; });
  terminal::print::HostOutputs outputs(std::move(setup));
  terminal::print::RegisterOutputCommands(f.commands, outputs.commands());

  for (std::size_t at = 0; at < stream.size(); at += cut)
    f.link.blocks.push_back(stream.substr(at, cut));
  f.link.keepSent = false;
  f.thread->Execute();

  const terminal::screen::CursorState c = f.screen.cursor();
  if (c.x < 0 || c.x >= o.cols || c.y < 0 || c.y >= o.rows) __builtin_trap();
  outputs.CloseAllOutputs({});
  if (outputs.channel().state() != terminal::print::PrintChannel::State::Closed) __builtin_trap();
  if (outputs.localFile().IsOpen() || rawJob.started || pages.Printing()) __builtin_trap();
  if (!fs::is_empty(box.previewDir)) __builtin_trap();
  ClearFolder(box.root + "/files");
  return 0;
}
