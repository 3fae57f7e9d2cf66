/*
 * Turns a serial port definition in text form into SerialParams, and moves such parameters to and
 * from termios. ParseSerialDefinition strips the device prefix, picks one of two parsers by
 * whether the text has an equals sign, and lets Valid judge the combined result. ApplySerialParams
 * makes the same check before it touches the device. The parsers check only the form of each
 * field, so their results must not be used without Valid.
 */
#include "terminal/print/serial_params.h"

#include <termios.h>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace terminal::print {
namespace {

struct BaudEntry {
  unsigned baud;
  speed_t code;
};

// Read in both directions: SpeedCode goes from rate to termios code, ParamsFromTermios from code
// to rate. Valid refuses a rate that is not listed.
constexpr BaudEntry kBauds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

std::optional<speed_t> SpeedCode(unsigned baud) {
  for (const BaudEntry& e : kBauds)
    if (e.baud == baud) return e.code;
  return std::nullopt;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values other than EOF, so a char above 127 has to pass
  // through unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::optional<unsigned> Number(std::string_view s) {
  // Nine digits give at most 999999999, which fits a 32-bit unsigned and also the int that data
  // bits are cast to.
  if (s.empty() || s.size() > 9) return std::nullopt;
  unsigned v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v;
}

// With abbreviations on, "96" becomes 9600 and "19" becomes 19200. Other numbers come back as they
// are, so "97" passes here and is refused later by Valid.
std::optional<unsigned> Baud(std::string_view s, bool allowAbbreviation) {
  auto v = Number(s);
  if (!v) return std::nullopt;
  if (allowAbbreviation) {
    switch (*v) {
      case 11: return 110u;
      case 15: return 150u;
      case 30: return 300u;
      case 60: return 600u;
      case 12: return 1200u;
      case 24: return 2400u;
      case 48: return 4800u;
      case 96: return 9600u;
      case 19: return 19200u;
      default: break;
    }
  }
  return v;
}

std::optional<SerialParity> Parity(std::string_view s) {
  const std::string l = Lower(s);
  if (l == "n") return SerialParity::None;
  if (l == "e") return SerialParity::Even;
  if (l == "o") return SerialParity::Odd;
  if (l == "m") return SerialParity::Mark;
  if (l == "s") return SerialParity::Space;
  return std::nullopt;
}

std::optional<SerialStopBits> StopBits(std::string_view s) {
  // Compared as text, so spellings such as "2.0" or "01" are refused.
  if (s == "1") return SerialStopBits::One;
  if (s == "1.5") return SerialStopBits::OneAndHalf;
  if (s == "2") return SerialStopBits::Two;
  return std::nullopt;
}

// Runs after the whole text is parsed, because the stop bit rules depend on the word length and
// the key form may give the two in either order.
bool Valid(const SerialParams& p) {
  if (!SpeedCode(p.baud)) return false;
  if (p.dataBits < 5 || p.dataBits > 8) return false;
  // The UART stretches "two" stop bits to one and a half on 5-bit words, so
  // Windows allows 1.5 only there and 2 only with longer words.
  if (p.stopBits == SerialStopBits::OneAndHalf && p.dataBits != 5) return false;
  if (p.stopBits == SerialStopBits::Two && p.dataBits == 5) return false;
  return true;
}

// Empty fields are kept so that a field's position still tells its meaning: "96,,8" gives "96", ""
// and "8". The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = s.find(sep);
    parts.push_back(Trim(s.substr(0, at)));
    if (at == std::string_view::npos) break;
    s.remove_prefix(at + 1);
  }
  return parts;
}

// Fields go by position: "96,e,7,1,x" means 9600 baud, even parity, 7 data bits, one stop bit and
// XON/XOFF. Fields after the rate may be empty or left off, and then keep the SerialParams
// defaults.
std::optional<SerialParams> ParseOldForm(std::string_view text) {
  const auto parts = Split(text, ',');
  if (parts.size() > 5) return std::nullopt;
  SerialParams p;
  // Split returns at least one part, so parts[0] exists even for empty text; Number then refuses
  // the empty rate.
  auto baud = Baud(parts[0], true);
  if (!baud) return std::nullopt;
  p.baud = *baud;
  if (parts.size() > 1 && !parts[1].empty()) {
    auto parity = Parity(parts[1]);
    if (!parity) return std::nullopt;
    p.parity = *parity;
  }
  if (parts.size() > 2 && !parts[2].empty()) {
    auto data = Number(parts[2]);
    if (!data) return std::nullopt;
    p.dataBits = static_cast<int>(*data);
  }
  if (parts.size() > 3 && !parts[3].empty()) {
    auto stop = StopBits(parts[3]);
    if (!stop) return std::nullopt;
    p.stopBits = *stop;
  }
  if (parts.size() > 4 && !parts[4].empty()) {
    const std::string retry = Lower(parts[4]);
    if (retry == "x")
      p.flow = SerialFlow::XonXoff;
    else if (retry == "p")
      p.flow = SerialFlow::Hardware;
    else
      return std::nullopt;
  }
  return p;
}

std::optional<bool> OnOff(std::string_view s) {
  const std::string l = Lower(s);
  if (l == "on") return true;
  if (l == "off") return false;
  return std::nullopt;
}

// Takes items such as "baud=9600 parity=n data=8" in any order, separated by spaces or tabs.
// Spaces around the equals sign are refused, because "baud" alone then becomes an item without
// one.
std::optional<SerialParams> ParseKeyForm(std::string_view text) {
  SerialParams p;
  bool sawBaud = false;
  std::string_view rest = text;
  while (!(rest = Trim(rest)).empty()) {
    const auto end = rest.find_first_of(" \t");
    const std::string_view item = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    const auto eq = item.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string key = Lower(item.substr(0, eq));
    const std::string_view value = item.substr(eq + 1);
    if (key == "baud") {
      // Abbreviations belong to the old form only: "baud=96" stays 96 and fails in Valid.
      auto baud = Baud(value, false);
      if (!baud) return std::nullopt;
      p.baud = *baud;
      sawBaud = true;
    } else if (key == "parity") {
      auto parity = Parity(value);
      if (!parity) return std::nullopt;
      p.parity = *parity;
    } else if (key == "data") {
      auto data = Number(value);
      if (!data) return std::nullopt;
      p.dataBits = static_cast<int>(*data);
    } else if (key == "stop") {
      auto stop = StopBits(value);
      if (!stop) return std::nullopt;
      p.stopBits = *stop;
    } else if (key == "xon" || key == "octs") {
      auto on = OnOff(value);
      if (!on) return std::nullopt;
      // Only "on" changes the flow, so "xon=on octs=off" keeps XON/XOFF. With both on, the later
      // item wins.
      if (*on) p.flow = key == "xon" ? SerialFlow::XonXoff : SerialFlow::Hardware;
    } else if (key == "to" || key == "dtr" || key == "rts" || key == "odsr" || key == "idsr") {
      // Modem-line and time-out switches: the lines are left as the driver
      // has them and time-outs are the terminal's own.
    } else {
      return std::nullopt;
    }
  }
  // The rate is the one key that must be given; the others fall back to defaults.
  if (!sawBaud) return std::nullopt;
  return p;
}

}  // namespace

std::optional<SerialParams> ParseSerialDefinition(std::string_view text) {
  text = Trim(text);
  // An optional device prefix "COM1:" as Windows allows it.
  if (const auto colon = text.find(':'); colon != std::string_view::npos) {
    const std::string head = Lower(Trim(text.substr(0, colon)));
    // Needs "com" and at least one digit, so "COM1" with its four characters is the shortest
    // prefix. The port number is checked for form and then dropped.
    if (head.size() < 4 || head.compare(0, 3, "com") != 0 || !Number(head.substr(3)))
      return std::nullopt;
    text = Trim(text.substr(colon + 1));
  }
  if (text.empty()) return std::nullopt;
  // A single equals sign anywhere after the prefix selects the key form.
  auto p = text.find('=') != std::string_view::npos ? ParseKeyForm(text) : ParseOldForm(text);
  if (!p || !Valid(*p)) return std::nullopt;
  return p;
}

// Changes `t` in place, and flags not named here or by cfmakeraw keep the value the caller passed
// in.
void FillTermios(termios& t, const SerialParams& p) {
  ::cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | IGNPAR | INPCK | IXON | IXOFF | IXANY);
  // The code below only adds bits, so size, parity, stop and flow bits left from earlier settings
  // must go first.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // CREAD enables the receiver, and CLOCAL makes the port ignore the modem status lines.
  t.c_cflag |= CREAD | CLOCAL;
  switch (p.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  switch (p.parity) {
    case SerialParity::None: break;
    case SerialParity::Even: t.c_cflag |= PARENB; break;
    case SerialParity::Odd: t.c_cflag |= PARENB | PARODD; break;
    // CMSPAR makes the parity bit constant: 1 with PARODD, which is mark, and 0 without it, which
    // is space.
    case SerialParity::Mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SerialParity::Space: t.c_cflag |= PARENB | CMSPAR; break;
  }
  // One flag stands for both 1.5 and 2 stop bits. ParamsFromTermios can still tell them apart by
  // word length, since Valid allows 1.5 only with 5 data bits and 2 only with more.
  if (p.stopBits != SerialStopBits::One) t.c_cflag |= CSTOPB;
  if (p.flow == SerialFlow::XonXoff) t.c_iflag |= IXON | IXOFF;
  if (p.flow == SerialFlow::Hardware) t.c_cflag |= CRTSCTS;
  // With both at zero a read returns at once with the bytes already there, or with none.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (auto code = SpeedCode(p.baud)) {
    ::cfsetispeed(&t, *code);
    ::cfsetospeed(&t, *code);
  }
}

std::optional<SerialParams> ParamsFromTermios(const termios& t) {
  SerialParams p;
  // Only the output speed is looked at; FillTermios sets both directions alike.
  const speed_t code = ::cfgetospeed(&t);
  bool known = false;
  for (const BaudEntry& e : kBauds)
    if (e.code == code) {
      p.baud = e.baud;
      known = true;
    }
  if (!known) return std::nullopt;
  switch (t.c_cflag & CSIZE) {
    case CS5: p.dataBits = 5; break;
    case CS6: p.dataBits = 6; break;
    case CS7: p.dataBits = 7; break;
    default: p.dataBits = 8; break;
  }
  if (!(t.c_cflag & PARENB))
    p.parity = SerialParity::None;
  else if (t.c_cflag & CMSPAR)
    p.parity = (t.c_cflag & PARODD) ? SerialParity::Mark : SerialParity::Space;
  else
    p.parity = (t.c_cflag & PARODD) ? SerialParity::Odd : SerialParity::Even;
  if (t.c_cflag & CSTOPB)
    p.stopBits = p.dataBits == 5 ? SerialStopBits::OneAndHalf : SerialStopBits::Two;
  // SerialParams holds one kind of flow control, so hardware is reported when both kinds are on.
  if (t.c_cflag & CRTSCTS)
    p.flow = SerialFlow::Hardware;
  else if (t.c_iflag & IXON)
    p.flow = SerialFlow::XonXoff;
  return p;
}

bool ApplySerialParams(int fd, const SerialParams& p) {
  if (!Valid(p)) return false;
  termios t{};
  // FillTermios rewrites only part of the structure, so the device's present settings are read
  // first as its base.
  if (::tcgetattr(fd, &t) != 0) return false;
  FillTermios(t, p);
  // TCSANOW applies the change at once, without waiting for output that is still queued.
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace terminal::print
