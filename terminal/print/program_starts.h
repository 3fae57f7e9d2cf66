// Starting the companion programs and host-named programs: the
// printer-selection program (waited for, its outcome read from the settings
// store), the text preview program, programs and documents the host asks for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "print/companion_programs.h"
#include "print/style/print_styles.h"

namespace terminal::print {

class ProgramStarts {
 public:
  // `styles` supplies the settings key, the printer list and the style
  // applied after a selection; `ui` shows the no-printer message.
  ProgramStarts(platform::SettingsStore& store, ::print::PrintStyles& styles, ::print::StyleUi& ui);

  // The program words started ("Pavane.exe", "Vidette.exe"), resolved by
  // the platform launcher (beside the running executable, then PATH).
  void SetProgramWords(std::string selection, std::string preview);

  // Runs the printer-selection program and waits for it, on the window
  // thread. mode 1 chooses the printer only, mode 2 prepares a print job
  // with the document `title`. Returns 0 when nothing was chosen (no
  // printer, another selection running, cancelled, not startable), else
  // Output_Dev + 1. Every '~' of `title` is a blank afterwards.
  int RunPrinterSelection(int mode, std::string& title);

  // Starts the preview program on `previewName` without waiting; true when
  // it started. The console terminal passes the mutex it holds for its run.
  bool StartPreview(const std::string& previewName, const std::string& watchMutex = "");

  // The arguments (after the program word) of the two command lines.
  std::vector<std::string> SelectionArguments(int mode, const std::string& title) const;
  std::vector<std::string> PreviewArguments(const std::string& previewName,
                                            const std::string& watchMutex) const;

  const std::string& selectionProgram() const { return selectionProgram_; }
  const std::string& previewProgram() const { return previewProgram_; }

 private:
  platform::SettingsStore& store_;
  ::print::PrintStyles& styles_;
  ::print::StyleUi& ui_;
  std::string selectionProgram_ = "Pavane.exe";
  std::string previewProgram_ = "Vidette.exe";
};

// Starts a Windows-style command line as a new process without waiting;
// true when it started. A program named with a drive is looked for inside
// that drive through `mapper` when given.
bool RunProgram(std::string_view commandLine, const platform::HostPathMapper* mapper = nullptr);

// Runs the command line as a program (as RunProgram); when that fails
// because the program is not found or not executable, opens it as a
// document with the desktop's associated application (the XDG MIME
// database). A document named with a drive or backslashes is mapped through
// `mapper` when given, a drive name only inside its drive. '1' on success,
// '0' on failure.
char OpenDocument(std::string_view commandLine, const platform::HostPathMapper* mapper = nullptr);

}  // namespace terminal::print
