// The demo host's print job, local file and program start: what a host
// application sends for them and what it makes of the terminal's replies.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace demohost {

// The connection as these steps use it.
struct DemoLink {
  // Sends data to the terminal (Telnet-escaped by the caller).
  std::function<void(const std::string&)> send;
  // The next reply (the bytes before its ESC) that `accept` takes; keys the
  // user typed meanwhile are passed over. Nothing when the terminal went
  // away or no reply came in time.
  std::function<std::optional<std::string>(const std::function<bool(const std::string&)>& accept,
                                           int timeoutSeconds)>
      reply;
};

// The style the invoice asks for (the terminal stores it as
// "Default_Document" and the printer-selection program shows it).
extern const char* const kInvoiceStyle;

// Prints a two-page invoice: open with the title and the style, the text
// in code page 866 with box lines, a page eject, the second page, close.
// Returns the line for the status row (UTF-8).
std::string PrintInvoice(DemoLink& link);

// What the local-file round trip showed.
struct FileRoundTrip {
  std::string status;              // for the status row (UTF-8)
  std::vector<std::string> lines;  // the lines read back (UTF-8)
};

// Writes a small file in the workstation's temporary folder (a text line,
// a line break, aligned records), probes it, reads it back line by line and
// removes nothing.
FileRoundTrip LocalFileRoundTrip(DemoLink& link);

// The program the demo starts on the workstation (its name, the command
// the host sends for it), with its arguments.
extern const char* const kDemoProgram;
extern const char* const kDemoProgramCommand;
extern const char* const kDemoProgramArguments;

// Asks the terminal to start a program; the terminal reports a failure
// itself. Returns the line for the status row (UTF-8).
std::string StartProgram(DemoLink& link);

}  // namespace demohost
