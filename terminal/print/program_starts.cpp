#include "terminal/print/program_starts.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>

#include "platform/document_association.h"
#include "platform/host_place_files.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "print/style/style_layout.h"

namespace terminal::print {
namespace {

namespace st = ::print::style;

constexpr const char* kNoPrinters =
    "Нет ни одного принтера! Для выполнения печати создайте принтер.";

bool IsFile(const std::string& path) {
  struct stat s {};
  return ::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// The start failures after which a command line is tried as a document:
// the program is not there, or is no program.
bool NotAProgram(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENOEXEC:
    case EACCES:
    case ENOMEM:
    case E2BIG:
    case EAGAIN: return true;
    default: return false;
  }
}

}  // namespace

ProgramStarts::ProgramStarts(platform::SettingsStore& store, ::print::PrintStyles& styles,
                             ::print::StyleUi& ui)
    : store_(store), styles_(styles), ui_(ui) {}

void ProgramStarts::SetProgramWords(std::string selection, std::string preview) {
  selectionProgram_ = std::move(selection);
  previewProgram_ = std::move(preview);
}

std::vector<std::string> ProgramStarts::SelectionArguments(int mode,
                                                           const std::string& title) const {
  std::string caption;
  if (mode == 1) {
    caption = "Выбор~принтера";
  } else {
    caption = "Печать";
    if (!title.empty()) caption += "~:~" + st::BlanksToTildes(title);
  }
  return {::print::kSelectionMutex, ::print::kSelectionProtocolVersion,
          st::BlanksToTildes(styles_.settingsKey()), caption, mode == 1 ? "1" : "2"};
}

std::vector<std::string> ProgramStarts::PreviewArguments(const std::string& previewName,
                                                         const std::string& watchMutex) const {
  std::vector<std::string> args = {previewName, styles_.settingsKey(),
                                   ::print::kSelectionProtocolVersion};
  if (!watchMutex.empty()) args.push_back(watchMutex);
  return args;
}

int ProgramStarts::RunPrinterSelection(int mode, std::string& title) {
  bool anyPrinter;
  {
    auto lock = styles_.LockPrinter();
    anyPrinter = !styles_.printer().PrinterNames().empty();
  }
  if (!anyPrinter) {
    ui_.ShowMessage(kNoPrinters);
    return 0;
  }

  platform::RegIni ini(store_, styles_.settingsKey());
  ini.EraseSection(st::kPavaneResult);

  // Another terminal's selection program is running: refuse at once.
  platform::NamedMutex selectionLock(::print::kSelectionMutex);
  const platform::MutexWait got = selectionLock.Wait(10);
  if (got != platform::MutexWait::Obtained && got != platform::MutexWait::Abandoned) return 0;

  std::vector<std::string> argv = SelectionArguments(mode, title);
  argv.insert(argv.begin(), selectionProgram_);
  for (char& c : title)
    if (c == '~') c = ' ';

  platform::LaunchOptions opts;
  opts.wait = true;
  platform::LaunchResult started;
  platform::Process::Start(argv, opts, started);

  long result = 0;
  if (ini.ReadInteger(st::kPavaneResult, "", 0) == 1) {
    long device = ini.ReadInteger(st::kOutputDev, "", st::kOutputDevDefault);
    if (device < st::kDevicePrinter || device > st::kDeviceMFile) device = st::kDevicePrinter;
    result = device + 1;
  }
  ini.EraseSection(st::kPavaneResult);

  if (result > 0) styles_.ApplyCurrentStyle(false);
  selectionLock.Release();
  return static_cast<int>(result);
}

bool ProgramStarts::StartPreview(const std::string& previewName, const std::string& watchMutex) {
  std::vector<std::string> argv = PreviewArguments(previewName, watchMutex);
  argv.insert(argv.begin(), previewProgram_);
  platform::LaunchResult started;
  platform::Process::Start(argv, {}, started);
  return started.started;
}

bool RunProgram(std::string_view commandLine, const platform::HostPathMapper* mapper) {
  return platform::Launch(commandLine, {}, mapper).started;
}

char OpenDocument(std::string_view commandLine, const platform::HostPathMapper* mapper) {
  const platform::LaunchResult run = platform::Launch(commandLine, {}, mapper);
  if (run.started) return '1';
  if (!NotAProgram(run.error)) return '0';

  // The whole command line names the document.
  std::string path(commandLine);
  if (path.empty()) return '0';
  const bool hostName =
      path.find('\\') != std::string::npos ||
      (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':');
  if (mapper && hostName) {
    path = platform::ExistingHostPlace(mapper->Place(path));
  } else {
    for (char& c : path)
      if (c == '\\') c = '/';
  }
  if (!IsFile(path)) return '0';
  return platform::OpenWithAssociatedApplication(path) == platform::OpenResult::Opened ? '1' : '0';
}

}  // namespace terminal::print
