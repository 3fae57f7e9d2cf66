// Serial line parameters in the Windows mode syntax ("9600,n,8,1") and their
// application to a termios device.
#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

namespace terminal::print {

enum class SerialParity { None, Even, Odd, Mark, Space };
enum class SerialStopBits { One, OneAndHalf, Two };
enum class SerialFlow { None, XonXoff, Hardware };

struct SerialParams {
  unsigned baud = 9600;
  SerialParity parity = SerialParity::None;
  int dataBits = 8;
  SerialStopBits stopBits = SerialStopBits::One;
  SerialFlow flow = SerialFlow::None;

  bool operator==(const SerialParams& o) const {
    return baud == o.baud && parity == o.parity && dataBits == o.dataBits &&
           stopBits == o.stopBits && flow == o.flow;
  }
};

// Parses either form that Windows accepts:
//   "[COMn:]baud[,parity[,data[,stop[,retry]]]]"  e.g. "9600,n,8,1", "96,e,7,1,x"
//   "baud=9600 parity=n data=8 stop=1 [xon=on] [octs=on] ..."
// Parity n/e/o/m/s; data bits 5-8; stop bits 1, 1.5 (only with 5 data bits)
// or 2 (not with 5 data bits); retry x (XON/XOFF) or p (hardware handshake).
// The two-digit baud abbreviations of the old form (11, 15, 30, 60, 12, 24,
// 48, 96, 19) stand for 110 ... 19200. Missing trailing fields are n, 8, 1.
// Returns nothing when the text is not a valid definition or the baud rate
// is not one the line discipline knows.
std::optional<SerialParams> ParseSerialDefinition(std::string_view text);

// Makes `t` a raw line with `params`: receiver on, modem lines ignored, NUL
// bytes received like any byte, reads that never block (the caller waits
// with poll).
void FillTermios(termios& t, const SerialParams& params);
// The parameters a termios state describes; nothing for a non-standard speed.
std::optional<SerialParams> ParamsFromTermios(const termios& t);

// Applies `params` to the terminal device `fd`. Returns false when they are
// invalid or the device refused them. A device may still leave out what it
// cannot do (a pseudo-terminal keeps 8 data bits and no parity), as Windows
// drivers of virtual ports do.
bool ApplySerialParams(int fd, const SerialParams& params);

}  // namespace terminal::print
