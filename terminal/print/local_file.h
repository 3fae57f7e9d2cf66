// The one local file or serial port that the host may hold open on the
// workstation: opening by mode, plain and aligned writes, line and raw reads.
// Used only from the host-reader thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace terminal::print {

// The interpreter's work buffer: every reply built from a local read fits it.
inline constexpr std::size_t kWorkBufferSize = 32096;
// Longest local name kept (characters).
inline constexpr std::size_t kMaxLocalName = 255;

// Where a name the host sent lands (bytes as Windows took them, code page
// 1251): a name without a folder goes into the temporary directory, Windows
// names map through `mapper`, a drive name stays inside its drive. None for
// an empty name or a local path longer than kMaxLocalName characters.
std::optional<platform::HostPlace> HostFilePlace(const platform::HostPathMapper& mapper,
                                                 std::string_view hostName);
// HostFilePlace's local path; empty when there is none.
std::string HostFileName(const platform::HostPathMapper& mapper, std::string_view hostName);

// The device for a port name: "COMn" (any case, optionally "\\.\COMn" or
// "COMn:") is /dev/ttyS(n-1); any other name is used unchanged.
std::string SerialDeviceName(std::string_view portName);

// Appends the raw-read encoding of `bytes`: 0-31 as 0x01, byte + 100;
// 250-255 as 0x01, byte - 100; all others unchanged.
void AppendRawReadEncoding(std::string& out, const unsigned char* bytes, std::size_t length);

class LocalFile {
 public:
  // Source of host stream bytes for ReceiveRecords.
  using ReadByteFn = std::function<unsigned char()>;

  explicit LocalFile(platform::HostPathMapper mapper = {});
  ~LocalFile();
  LocalFile(const LocalFile&) = delete;
  LocalFile& operator=(const LocalFile&) = delete;

  bool IsOpen() const { return localHandle_ >= 0; }
  const std::string& localName() const { return localName_; }
  char localMode() const { return localMode_; }
  bool IsSerial() const;
  const platform::HostPathMapper& mapper() const { return mapper_; }

  // Opens `hostName` in `mode` (A/a existing for overwriting, R/r existing
  // for reading, C/c serial port, any other: created or truncated for
  // writing), closing whatever was open. False on failure; the name is then
  // forgotten.
  bool OpenLocalFile(std::string_view hostName, char mode);
  // Opens a serial port by name and sets "9600,n,8,1"; true when the device
  // opened, whatever the parameters gave.
  bool OpenSerialPort(std::string_view portName);
  // True when the definition was valid and applied to the open port.
  bool SetSerialParams(std::string_view definition);

  // Returns the number of bytes written.
  std::size_t WriteLocal(const unsigned char* bytes, std::size_t length);
  std::size_t WriteLineBreak();

  // Reads one line into buffer[1..]; buffer[0] gets the result character
  // ('1' or '0') and an ESC follows the line. Returns the reply length
  // (stored bytes + 2). `buffer` holds kWorkBufferSize bytes; `maximum` is
  // limited so that the reply fits.
  std::size_t ReadLocalLine(unsigned char* buffer, long maximum);

  // One read of up to `length` bytes (limited so that the status byte, the
  // bytes and ESC fit the work buffer). A positive `timeoutSeconds` sets a
  // serial port's read-interval time-out for this and later reads. False on
  // a read error; otherwise `got` is the count (0 at end of file or when a
  // port delivered nothing in time).
  bool ReadLocal(unsigned char* buffer, long length, long timeoutSeconds, std::size_t& got);

  // Reads an aligned record block of `count` bytes from the host stream and
  // writes it: 1 when every write was complete, -1 otherwise (the block is
  // still read whole).
  int ReceiveRecords(long count, const ReadByteFn& readByte);

  void CloseLocalFile();
  // Called with the local path whenever a file opened for writing is
  // closed (a front end that hands the host's files on).
  void OnWrittenFileClosed(std::function<void(const std::string& path)> closed) {
    writtenClosed_ = std::move(closed);
  }

  // The current read-interval time-out of a serial port, in milliseconds.
  int readIntervalMs() const { return readIntervalMs_; }

  static constexpr std::size_t kMaxLine = kWorkBufferSize - 3;
  static constexpr std::size_t kMaxRead = kWorkBufferSize - 2;

 private:
  // Reads up to `length` bytes: from a file one read(); from a port the bytes
  // that arrive until `length` are there or the line stays silent for the
  // read-interval time-out. -1 on error.
  long ReadSome(unsigned char* buffer, std::size_t length);
  // One byte, or -1 at end of data (end of file, silence, error).
  int ReadOneByte();

  platform::HostPathMapper mapper_;
  std::function<void(const std::string& path)> writtenClosed_;
  int localHandle_ = -1;
  std::string localName_;
  char localMode_ = 0;
  int readIntervalMs_ = 0;
};

}  // namespace terminal::print
