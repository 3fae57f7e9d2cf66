#include "terminal/print/local_file.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/codepage.h"
#include "platform/host_place_files.h"
#include "platform/write_all.h"
#include "terminal/print/serial_params.h"

namespace terminal::print {
namespace {

constexpr unsigned char kEsc = 27;
constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;
constexpr int kDefaultReadIntervalMs = 200;
constexpr const char* kDefaultSerialDefinition = "9600,n,8,1";

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "отчет.txt" is 14 bytes
// but 9 characters.
std::size_t CharacterCount(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

std::optional<platform::HostPlace> HostFilePlace(const platform::HostPathMapper& mapper,
                                                 std::string_view hostName) {
  if (hostName.empty()) return std::nullopt;
  // Windows took the host's bytes in its ANSI code page.
  platform::HostPlace place = mapper.Place(platform::ToUtf8(platform::CodePage::Cp1251, hostName));
  if (CharacterCount(place.Path()) > kMaxLocalName) return std::nullopt;
  return place;
}

std::string HostFileName(const platform::HostPathMapper& mapper, std::string_view hostName) {
  const auto place = HostFilePlace(mapper, hostName);
  return place ? place->Path() : std::string();
}

std::string SerialDeviceName(std::string_view portName) {
  std::string_view name = portName;
  if (name.substr(0, 4) == "\\\\.\\") name.remove_prefix(4);
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  // One to three digits may follow, which also keeps stoi within range. COM10 gives n = 10 and
  // /dev/ttyS9, while COM0 fails the test for n >= 1.
  if (name.size() > 3 && name.size() <= 6 &&
      std::tolower(static_cast<unsigned char>(name[0])) == 'c' &&
      std::tolower(static_cast<unsigned char>(name[1])) == 'o' &&
      std::tolower(static_cast<unsigned char>(name[2])) == 'm' &&
      std::all_of(name.begin() + 3, name.end(),
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    const int n = std::stoi(std::string(name.substr(3)));
    if (n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
  }
  // Returns the name as it came in, not the trimmed view, so "LPT1:" keeps its colon.
  return std::string(portName);
}

void AppendRawReadEncoding(std::string& out, const unsigned char* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char b = bytes[i];
    // 0x01 is below 32 and is escaped too, as 0x01, 101, so each 0x01 appended here starts a pair.
    if (b < 32) {
      out.push_back('\x01');
      out.push_back(static_cast<char>(b + 100));
    } else if (b >= 250) {
      out.push_back('\x01');
      out.push_back(static_cast<char>(b - 100));
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
}

LocalFile::LocalFile(platform::HostPathMapper mapper) : mapper_(std::move(mapper)) {}

// The end of the program hands no file on.
LocalFile::~LocalFile() {
  writtenClosed_ = nullptr;
  CloseLocalFile();
}

// Asks the descriptor and not localMode_: a plain file opened in mode C does not count as serial.
bool LocalFile::IsSerial() const { return IsOpen() && ::isatty(localHandle_) == 1; }

bool LocalFile::OpenLocalFile(std::string_view hostName, char mode) {
  CloseLocalFile();
  localMode_ = mode;
  if (mode == 'C' || mode == 'c') return OpenSerialPort(hostName);

  const auto place = HostFilePlace(mapper_, hostName);
  if (!place) return false;
  int flags = 0;
  switch (mode) {
    case 'A':
    case 'a': flags |= O_WRONLY; break;
    case 'R':
    case 'r': flags |= O_RDONLY; break;
    default: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
  }
  const int fd = platform::OpenHostPlace(*place, flags, 0666);
  if (fd < 0) return false;
  localHandle_ = fd;
  localName_ = place->Path();
  return true;
}

bool LocalFile::OpenSerialPort(std::string_view portName) {
  CloseLocalFile();
  const std::string device = SerialDeviceName(portName);
  if (device.empty() || CharacterCount(device) > kMaxLocalName) return false;
  // Non-blocking only for the open itself, so a port without carrier does not
  // hold it up; reads wait with poll.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  localHandle_ = fd;
  localName_ = device;
  // When called directly, the mode may still be that of an earlier file.
  if (localMode_ != 'C' && localMode_ != 'c') localMode_ = 'C';
  SetSerialParams(kDefaultSerialDefinition);
  return true;
}

bool LocalFile::SetSerialParams(std::string_view definition) {
  if (!IsOpen()) return false;
  const bool serial = IsSerial();
  // Reset before the parse, so even a rejected definition puts a port back to 200 ms and drops a
  // time-out set by ReadLocal.
  if (serial) readIntervalMs_ = kDefaultReadIntervalMs;
  const auto params = ParseSerialDefinition(definition);
  if (!params) return false;
  return serial && ApplySerialParams(localHandle_, *params);
}

std::size_t LocalFile::WriteLocal(const unsigned char* bytes, std::size_t length) {
  if (!IsOpen()) return 0;
  return platform::WriteAll(localHandle_, bytes, length);
}

std::size_t LocalFile::WriteLineBreak() {
  static constexpr unsigned char kCrLf[] = {kCr, kLf};
  return WriteLocal(kCrLf, sizeof kCrLf);
}

long LocalFile::ReadSome(unsigned char* buffer, std::size_t length) {
  if (length == 0) return 0;
  if (!IsSerial()) {
    for (;;) {
      const ssize_t n = ::read(localHandle_, buffer, length);
      if (n >= 0) return static_cast<long>(n);
      if (errno != EINTR) return -1;
    }
  }
  // A port: wait for each next byte at most the read-interval time-out. The
  // line is set to return at once (VMIN 0, VTIME 0), so a read after poll
  // reports 0 only when the other side hung up.
  std::size_t got = 0;
  while (got < length) {
    pollfd p{localHandle_, POLLIN, 0};
    // The wait starts anew for each poll, so it limits the silence and not the whole read: at 200
    // ms, a port sending a byte every 150 ms can go on until the buffer is full.
    const int r = ::poll(&p, 1, readIntervalMs_);
    if (r < 0) {
      if (errno == EINTR) continue;
      return got > 0 ? static_cast<long>(got) : -1;
    }
    if (r == 0) break;
    const ssize_t n = ::read(localHandle_, buffer + got, length - got);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return got > 0 ? static_cast<long>(got) : -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

// Reading singly leaves the file position right after the last byte used, so the next line or raw
// read continues there.
int LocalFile::ReadOneByte() {
  unsigned char b = 0;
  return ReadSome(&b, 1) == 1 ? b : -1;
}

std::size_t LocalFile::ReadLocalLine(unsigned char* buffer, long maximum) {
  const std::size_t limit = std::clamp<long>(maximum, 1, static_cast<long>(kMaxLine));
  std::size_t stored = 0;
  bool lineEnded = false;
  auto store = [&](unsigned char b) { buffer[1 + stored++] = b; };
  while (IsOpen()) {
    const int b = ReadOneByte();
    if (b < 0) break;
    if (b != kCr) {
      store(b == kEsc ? ' ' : static_cast<unsigned char>(b));
    } else {
      const int next = ReadOneByte();
      if (next < 0) break;
      if (next == kLf) {
        lineEnded = true;
        break;
      }
      store(' ');
      store(next < 32 ? ' ' : static_cast<unsigned char>(next));
    }
    if (stored >= limit) break;
  }
  buffer[0] = (stored > 0 || lineEnded) ? '1' : '0';
  buffer[1 + stored] = kEsc;
  return stored + 2;
}

bool LocalFile::ReadLocal(unsigned char* buffer, long length, long timeoutSeconds,
                          std::size_t& got) {
  got = 0;
  if (!IsOpen()) return false;
  // Capped at 2147483 seconds so that the milliseconds fit an int. Zero or less keeps the current
  // time-out.
  if (timeoutSeconds > 0 && IsSerial())
    readIntervalMs_ = static_cast<int>(std::min<long>(timeoutSeconds, INT_MAX / 1000) * 1000);
  const std::size_t wanted = std::clamp<long>(length, 0, static_cast<long>(kMaxRead));
  const long n = ReadSome(buffer, wanted);
  if (n < 0) return false;
  got = static_cast<std::size_t>(n);
  return true;
}

// A record is a length, a mode and a pad count, then length - 2 data bytes. 5, 1, 2, "abc" has
// three data bytes and two blanks in front, and uses up 6 of count. The count is compared only
// between records, so it has to end on a record boundary.
int LocalFile::ReceiveRecords(long count, const ReadByteFn& readByte) {
  if (count <= 0) return 1;
  std::string buffer;
  buffer.reserve(kWorkBufferSize);
  bool failed = false;
  auto flush = [&] {
    // After a short write nothing more is written, but the loop below goes on taking bytes, which
    // keeps the host stream in step.
    if (!failed && !buffer.empty() &&
        WriteLocal(reinterpret_cast<const unsigned char*>(buffer.data()), buffer.size()) !=
            buffer.size())
      failed = true;
    buffer.clear();
  };
  auto put = [&](char c) {
    buffer.push_back(c);
    if (buffer.size() == kWorkBufferSize) flush();
  };
  long consumed = 0;
  while (consumed < count) {
    const unsigned length = readByte();
    const unsigned mode = readByte();
    const unsigned pad = readByte();
    consumed += 3;
    if (mode == 1)
      for (unsigned i = 0; i < pad; ++i) put(' ');
    // A length of 2 or less carries no data, yet its padding is still written.
    for (unsigned i = 2; i < length; ++i) {
      put(static_cast<char>(readByte()));
      ++consumed;
    }
    if (mode == 2)
      for (unsigned i = 0; i < pad; ++i) put(' ');
  }
  flush();
  return failed ? -1 : 1;
}

void LocalFile::CloseLocalFile() {
  const bool written = localHandle_ >= 0 && !IsSerial() && localMode_ != 'R' && localMode_ != 'r';
  if (localHandle_ >= 0) ::close(localHandle_);
  localHandle_ = -1;
  const std::string name = std::move(localName_);
  localName_.clear();
  if (written && writtenClosed_) writtenClosed_(name);
}

}  // namespace terminal::print
