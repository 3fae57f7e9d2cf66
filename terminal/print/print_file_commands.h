// The host's printing, local file, serial port, registry and program
// commands (codes 12, 13, 32, 40-45, 47, 48, 52, 53, 55, 58-60, 73): each
// reads its arguments from the host stream and hands the work to the print
// channel, the local file, the print styles or the program starts. All of
// them act only in extended mode.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {
class NamedMutex;
}

namespace terminal::session {
class CommandTable;
class HostCommand;
}  // namespace terminal::session

namespace terminal::print {

class LocalFile;
class PrintChannel;

struct OutputCommandParts {
  PrintChannel& channel;
  LocalFile& localFile;
  // Command 52: GetCurrentPrinterName (UTF-8).
  std::function<std::string()> currentPrinterName;
  // Command 58: HostRegistryAccess (op, key, name, value; texts as the host
  // sent them); returns the reply, "" for none.
  std::function<std::string(char, std::string_view, std::string_view, std::string_view)>
      hostRegistryAccess;
  // Command 53: RunProgram on a command line (UTF-8); true when started.
  std::function<bool(const std::string&)> runProgram;
  // Command 48: OpenDocument on a command line (UTF-8); '1' or '0'.
  std::function<char(const std::string&)> openDocument;
  // A message box (text, caption).
  std::function<void(const std::string&, const std::string&)> showMessage;
  // The status-line message of a command that came out of order.
  std::function<void(int code)> showOutputError;
  // "MM_Sinhro:" + process identifier, held around command 58; null: the
  // name is made from this process's identifier and nothing is held.
  platform::NamedMutex* sinhroMutex = nullptr;
};

class OutputCommands {
 public:
  // The codes handled here.
  static constexpr std::uint8_t kCodes[] = {12, 13, 32, 40, 41, 42, 43, 44, 45,
                                            47, 48, 52, 53, 55, 58, 59, 60, 73};

  explicit OutputCommands(OutputCommandParts parts);

  // Runs command `code` (one of kCodes) after its code byte was read.
  void Run(std::uint8_t code, terminal::session::HostCommand& io);

  // "MM_Sinhro:" + process identifier.
  std::string SinhroName() const;

 private:
  void OpenPrint(terminal::session::HostCommand& io);
  void PrintData(terminal::session::HostCommand& io);
  void Probe(terminal::session::HostCommand& io);
  void OpenFile(terminal::session::HostCommand& io);
  void LineBreak(terminal::session::HostCommand& io);
  void WriteText(terminal::session::HostCommand& io);
  void ReadLine(terminal::session::HostCommand& io);
  void AlignedWrite(terminal::session::HostCommand& io);
  void OpenDoc(terminal::session::HostCommand& io);
  void PrinterName(terminal::session::HostCommand& io);
  void StartProgram(terminal::session::HostCommand& io);
  void RegistryAccess(terminal::session::HostCommand& io);
  void WriteData(terminal::session::HostCommand& io);
  void ReadRaw(terminal::session::HostCommand& io);
  void SerialParams(terminal::session::HostCommand& io);
  // False (and the message of `code` shown) when no local file is open.
  bool LocalFileOpen(int code);
  // After a write of `length` bytes to the local file: the first write to an
  // open file that was not done whole (a full disk) is shown. The host gets
  // no reply either way.
  void Written(std::size_t written, std::size_t length);

  OutputCommandParts parts_;
  bool writeFailureShown_ = false;
};

// Registers every code of OutputCommands::kCodes in the reader's command
// table as extended-only. The commands object must outlive the table's use.
void RegisterOutputCommands(terminal::session::CommandTable& table, OutputCommands& commands);

// Reads data up to NUL, with the data escape when `escaped` (0x01 b stands
// for b - 100), and hands it to `sink` in pieces of at most `piece` bytes
// (the last may be empty); a full piece ends after its last CR LF, so a
// line is split only when it is longer than a piece.
void ReadData(terminal::session::HostCommand& io, bool escaped, std::size_t piece,
              const std::function<void(unsigned char*, std::size_t)>& sink);

// A decimal number argument: blanks, an optional sign and the digits that
// follow; 0 when there are none.
long ParseNumberArgument(std::string_view text);

}  // namespace terminal::print
