#include "terminal/print/print_file_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

#include "platform/codepage.h"
#include "platform/named_mutex.h"
#include "platform/paths.h"
#include "platform/probe_local_file.h"
#include "platform/write_failure.h"
#include "terminal/print/local_file.h"
#include "terminal/print/print_channel.h"
#include "terminal/session/reader/command_table.h"
#include "terminal/session/reader/host_command.h"

namespace terminal::print {
namespace {

constexpr std::uint8_t kNul = 0, kEsc = 27;
// The length is given because a string_view made from "\0" alone would stop at the zero and be
// empty.
constexpr std::string_view kNulOnly("\0", 1);
constexpr std::string_view kEscOnly("\x1b", 1);
constexpr std::size_t kWork = kWorkBufferSize;
constexpr std::size_t kTitleLength = 600;
constexpr std::size_t kPathLength = 256;
// Printing takes a command's data in pieces this large (a host never sends
// more than a page or two at once; the pieces keep memory bounded).
constexpr std::size_t kPrintPiece = 1 << 20;

// For command lines and messages, which are UTF-8 on this side. PrinterName converts the other way
// for the host.
std::string HostToUtf8(std::string_view bytes) {
  return platform::ToUtf8(platform::CodePage::Cp1251, bytes);
}

}  // namespace

// Reads a number leniently: leading blanks, one sign, then digits up to the first other character,
// so " -12x" gives -12 and text without digits gives 0. The size is capped at 1000000000 after
// each digit, so a longer number stays there instead of growing.
long ParseNumberArgument(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    value = std::min<long>(value * 10 + (text[i] - '0'), 1000000000L);
  return negative ? -value : value;
}

// Hands the data up to the closing zero byte to `sink` in pieces of at most `piece` bytes. A full
// buffer is cut after its last CR LF, so that a line is not torn, and the rest opens the next
// piece: with piece 8, "ab\r\ncdef" passes on "ab\r\n" and keeps "cdef". Without a CR LF the whole
// buffer goes.
void ReadData(terminal::session::HostCommand& io, bool escaped, std::size_t piece,
              const std::function<void(unsigned char*, std::size_t)>& sink) {
  std::vector<unsigned char> buf;
  // Reserves no more than the work buffer, since a print piece is far larger than a usual command;
  // the vector grows if needed.
  buf.reserve(std::min<std::size_t>(piece, kWork));
  for (;;) {
    std::uint8_t b = io.ReadByte();
    if (b == kNul) break;
    // In escaped data a byte 1 announces a byte sent with 100 added, which lets 0 and 1 travel: 1,
    // 100 is 0 and 1, 101 is 1. The sum wraps at 256, so 1, 44 is 200.
    if (escaped && b == 1) b = static_cast<std::uint8_t>(io.ReadByte() - 100);
    buf.push_back(b);
    if (buf.size() < piece) continue;
    std::size_t cut = buf.size();
    for (std::size_t i = buf.size(); i >= 2; --i)
      if (buf[i - 2] == '\r' && buf[i - 1] == '\n') {
        cut = i;
        break;
      }
    sink(buf.data(), cut);
    buf.erase(buf.begin(), buf.begin() + static_cast<long>(cut));
  }
  // Called even with nothing left, so the sink runs at least once per command; PrintData relies on
  // this.
  sink(buf.data(), buf.size());
}

OutputCommands::OutputCommands(OutputCommandParts parts) : parts_(std::move(parts)) {}

// Started programs get this name as their last argument. Without a mutex it is made from the
// process number, so the argument is there in any case: process 1234 gives "MM_Sinhro:1234".
std::string OutputCommands::SinhroName() const {
  if (parts_.sinhroMutex) return parts_.sinhroMutex->name();
  return "MM_Sinhro:" + std::to_string(::getpid());
}

// Tells whether a local file is open and, if not, shows the output error with the given code.
// Handlers that write data call it once and keep the answer, so one command brings one message.
bool OutputCommands::LocalFileOpen(int code) {
  if (parts_.localFile.IsOpen()) return true;
  if (parts_.showOutputError) parts_.showOutputError(code);
  return false;
}

void OutputCommands::Run(std::uint8_t code, terminal::session::HostCommand& io) {
  switch (code) {
    case 12: OpenPrint(io); break;
    case 13: parts_.channel.ClosePrintChannel(); break;
    case 32: PrintData(io); break;
    case 40: Probe(io); break;
    case 41: OpenFile(io); break;
    case 42: LineBreak(io); break;
    case 43: WriteText(io); break;
    case 44:
      if (LocalFileOpen(44)) parts_.localFile.CloseLocalFile();
      break;
    case 45: ReadLine(io); break;
    case 47: AlignedWrite(io); break;
    case 48: OpenDoc(io); break;
    case 52: PrinterName(io); break;
    case 53: StartProgram(io); break;
    case 55: parts_.channel.EjectPageCommand(); break;
    case 58: RegistryAccess(io); break;
    case 59: WriteData(io); break;
    case 60: ReadRaw(io); break;
    case 73: SerialParams(io); break;
    default: break;
  }
}

// The title ends at ESC and the style text at the zero byte. No reply is sent when the channel
// returns none.
void OutputCommands::OpenPrint(terminal::session::HostCommand& io) {
  std::string title, style;
  io.ReadText(kEscOnly, title, kTitleLength);
  io.ReadText(kNulOnly, style, kWork);
  if (auto reply = parts_.channel.OpenPrintChannel(std::move(title), style)) io.SendToHost(*reply);
}

void OutputCommands::PrintData(terminal::session::HostCommand& io) {
  // The first piece decides: data for a closed channel is read and dropped
  // with one message.
  bool first = true;
  ReadData(io, true, kPrintPiece, [&](unsigned char* bytes, std::size_t length) {
    // An empty first piece is passed on, so a command without data still reports a closed channel.
    // An empty rest after a full piece is not.
    if (length > 0 || first) parts_.channel.PrintText(bytes, length);
    first = false;
  });
}

void OutputCommands::Probe(terminal::session::HostCommand& io) {
  std::string path;
  io.ReadText(kNulOnly, path, kPathLength);
  const auto place = HostFilePlace(parts_.localFile.mapper(), path);
  const char result = place ? platform::ProbeLocalFile(*place) : '0';
  io.SendToHost(std::string{result, static_cast<char>(kEsc)});
}

void OutputCommands::OpenFile(terminal::session::HostCommand& io) {
  const char mode = static_cast<char>(io.ReadByte());
  std::string path;
  io.ReadText(kNulOnly, path, kPathLength);
  // The open file stays as it is and the host gets no reply, only the error on the screen.
  if (parts_.localFile.IsOpen()) {
    if (parts_.showOutputError) parts_.showOutputError(41);
    return;
  }
  const bool ok = parts_.localFile.OpenLocalFile(path, mode);
  // Each open starts afresh, so a write failure on the new file is shown again.
  writeFailureShown_ = false;
  io.SendToHost(std::string{ok ? '1' : '2', static_cast<char>(kEsc)});
}

void OutputCommands::LineBreak(terminal::session::HostCommand& io) {
  // The command carries two bytes that are not used; they are taken off the stream before the file
  // is looked at.
  io.ReadByte();
  io.ReadByte();
  if (LocalFileOpen(42)) Written(parts_.localFile.WriteLineBreak(), 2);
}

// Shows the first short write after an open and keeps silent about later ones, as a full disk
// would otherwise bring a message for each piece. It must be called right after the write, while
// errno still holds its reason.
void OutputCommands::Written(std::size_t written, std::size_t length) {
  if (written == length || writeFailureShown_) return;
  const int error = errno;
  writeFailureShown_ = true;
  if (parts_.showMessage)
    parts_.showMessage("Не удалось записать файл " + parts_.localFile.localName() + ": " +
                           platform::WriteFailureReason(error),
                       "Morva Error");
}

void OutputCommands::WriteText(terminal::session::HostCommand& io) {
  // Asked before reading, but the data is read in either case and dropped when no file is open.
  const bool open = LocalFileOpen(43);
  ReadData(io, false, kWork, [&](unsigned char* bytes, std::size_t length) {
    if (open) Written(parts_.localFile.WriteLocal(bytes, length), length);
  });
}

void OutputCommands::WriteData(terminal::session::HostCommand& io) {
  const bool open = LocalFileOpen(43);
  ReadData(io, true, kWork, [&](unsigned char* bytes, std::size_t length) {
    if (open) Written(parts_.localFile.WriteLocal(bytes, length), length);
  });
}

void OutputCommands::ReadLine(terminal::session::HostCommand& io) {
  std::string limit;
  io.ReadText(kNulOnly, limit, kWork);
  if (!LocalFileOpen(45)) return;
  std::vector<unsigned char> buf(kWork);
  const std::size_t n = parts_.localFile.ReadLocalLine(buf.data(), ParseNumberArgument(limit));
  // The line goes out as read, with no status character or ESC added here.
  io.SendToHost(std::string_view(reinterpret_cast<const char*>(buf.data()), n));
}

void OutputCommands::AlignedWrite(terminal::session::HostCommand& io) {
  const unsigned low = io.ReadByte();
  const unsigned high = io.ReadByte();
  // The high byte counts 255 each, not 256: low 10 and high 2 make 520 records.
  const long count = static_cast<long>(high) * 255 + low;
  auto readByte = [&io] { return io.ReadByte(); };
  if (!parts_.localFile.IsOpen()) {
    // The records are read all the same, so the stream stays in step.
    if (parts_.showOutputError) parts_.showOutputError(47);
    LocalFile nowhere;
    nowhere.ReceiveRecords(count, readByte);
    return;
  }
  const int result = parts_.localFile.ReceiveRecords(count, readByte);
  // Asked again because the reply goes out only if the file is still open after the records were
  // received.
  if (parts_.localFile.IsOpen())
    io.SendToHost(std::string{result == 1 ? '1' : '2', static_cast<char>(kEsc)});
}

void OutputCommands::OpenDoc(terminal::session::HostCommand& io) {
  std::string commandLine;
  io.ReadText(kNulOnly, commandLine, kWork);
  const char result = parts_.openDocument ? parts_.openDocument(HostToUtf8(commandLine)) : '0';
  io.SendToHost(std::string{result, static_cast<char>(kEsc)});
}

void OutputCommands::PrinterName(terminal::session::HostCommand& io) {
  const std::string name = parts_.currentPrinterName ? parts_.currentPrinterName() : "";
  io.SendToHost(platform::FromUtf8(platform::CodePage::Cp1251, name) + static_cast<char>(kEsc));
}

// Builds "program arguments name" as one command line. Spaces in the arguments become "~", so they
// stay a single word: "a b" arrives as "a~b". The host gets no reply; a failed start only shows a
// message.
void OutputCommands::StartProgram(terminal::session::HostCommand& io) {
  std::string program, arguments;
  io.ReadText(kEscOnly, program, kWork);
  io.ReadText(kNulOnly, arguments, kWork);
  std::replace(arguments.begin(), arguments.end(), ' ', '~');
  const std::string commandLine =
      HostToUtf8(program) + " " + HostToUtf8(arguments) + " " + SinhroName();
  if (parts_.runProgram && parts_.runProgram(commandLine)) return;
  if (parts_.showMessage)
    parts_.showMessage("Не найден файл программы для обработки ММХ '" + HostToUtf8(program) + "'!",
                       "Morva Error");
}

void OutputCommands::RegistryAccess(terminal::session::HostCommand& io) {
  const char op = static_cast<char>(io.ReadByte());
  std::string key, name, value;
  io.ReadText(kEscOnly, key, kWork);
  io.ReadText(kEscOnly, name, kWork);
  io.ReadText(kNulOnly, value, kWork);
  std::string reply;
  {
    platform::NamedMutex* mutex = parts_.sinhroMutex;
    const bool held =
        mutex && mutex->Wait(platform::NamedMutex::kInfinite) != platform::MutexWait::Failed;
    if (parts_.hostRegistryAccess) reply = parts_.hostRegistryAccess(op, key, name, value);
    if (held) mutex->Release();
  }
  if (!reply.empty()) io.SendToHost(reply);
}

void OutputCommands::ReadRaw(terminal::session::HostCommand& io) {
  std::string length, timeout;
  // The arguments come as "length#timeout" or just "length"; the character that ended the first
  // one tells which. Without "#" the timeout stays empty and is parsed as 0.
  const std::uint8_t end = io.ReadText(std::string_view("#\0", 2), length, kWork);
  if (end == '#') io.ReadText(kNulOnly, timeout, kWork);
  if (!LocalFileOpen(45)) return;
  std::vector<unsigned char> buf(kWork);
  std::size_t got = 0;
  if (!parts_.localFile.ReadLocal(buf.data(), ParseNumberArgument(length),
                                  ParseNumberArgument(timeout), got)) {
    io.SendToHost(std::string{'0', static_cast<char>(kEsc)});
    return;
  }
  std::string reply = "1";
  // The bytes are encoded for the reply, which starts with "1" and ends with ESC; a failed read
  // above sends "0" ESC.
  AppendRawReadEncoding(reply, buf.data(), got);
  reply += static_cast<char>(kEsc);
  io.SendToHost(reply);
}

// Needs no open file and sends no reply.
void OutputCommands::SerialParams(terminal::session::HostCommand& io) {
  std::string definition;
  io.ReadText(kNulOnly, definition, kWork);
  parts_.localFile.SetSerialParams(definition);
}

void RegisterOutputCommands(terminal::session::CommandTable& table, OutputCommands& commands) {
  for (const std::uint8_t code : OutputCommands::kCodes)
    table.Register(code, terminal::session::CommandMode::ExtendedOnly,
                   [&commands, code](terminal::session::HostCommand& command) {
                     commands.Run(code, command);
                   });
}

}  // namespace terminal::print
