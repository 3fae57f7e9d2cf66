// Test doubles of the print channel's surroundings: a host that records
// what the channel asks of it, a page printer with fixed A4-like metrics that
// records the lines drawn, and a raw printer that collects the bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/print/print_channel.h"

namespace terminal::print::testing {

// Plays the host with canned answers: a test sets the fields before driving the channel, then
// reads the recorded calls and counters. StoreDefaultStyle only records its text, so
// FormatDefaultStyle returns the same string whatever was stored.
struct FakeHost : PrintChannelHost {
  bool printers = true;
  long alwaysShowMenu = 0, outputDev = 0;
  long outputDevAfterSelection = 0;
  int selection = 1;
  bool previewStarts = true;
  ChannelSettings settings;
  std::vector<std::string> messages, stored, selectionTitles, previews;
  std::vector<int> errors;
  int foreground = 0, applied = 0;

  bool HasPrinters() override { return printers; }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    // Caption first, the reverse of the argument order: text "b" with caption "a" is kept as "a:
    // b".
    messages.push_back(caption + ": " + text);
  }
  void StoreDefaultStyle(const std::string& text) override { stored.push_back(text); }
  std::string FormatDefaultStyle() override { return "FONT_NAME=#FONT_SIZE=8"; }
  long AlwaysShowMenu() override { return alwaysShowMenu; }
  long OutputDevice() override { return outputDev; }
  int RunPrinterSelection(const std::string& title) override {
    selectionTitles.push_back(title);
    // Models the user picking another device: OutputDevice() answers outputDev as set before this
    // call and outputDevAfterSelection from then on, even when selection is 0.
    outputDev = outputDevAfterSelection;
    return selection;
  }
  void BringToForeground() override { ++foreground; }
  ChannelSettings ApplyCurrentStyle() override {
    ++applied;
    return settings;
  }
  std::string CurrentPrinterName() override { return "Halden_Raw"; }
  bool StartPreview(const std::string& name) override {
    previews.push_back(name);
    return previewStarts;
  }
  void ShowOutputError(int code) override { errors.push_back(code); }
};

// A printer with A4-like metrics at 600 dpi: 4760 x 6814 pixels on
// 201.5 x 288.5 mm, so 23 pixels per millimetre both ways.
struct FakePages : ::print::PagePrinter {
  // page is the value of pages at drawing time, which shows where a page break fell.
  struct Line {
    int page, x, y;
    std::string text;
  };
  bool printing = false, beginFails = false;
  int pages = 0, documents = 0, charset = 204, lineHeight = 100;
  std::string title;
  std::vector<Line> lines;

  bool BeginDocument(const std::string& t, std::string& error) override {
    if (beginFails) {
      error = "Printer is not ready";
      return false;
    }
    title = t;
    printing = true;
    pages = 1;
    ++documents;
    return true;
  }
  bool Printing() const override { return printing; }
  ::print::PageMetrics Metrics() override { return {600, 4760, 6814, 201, 288}; }
  int FontCharset() override { return charset; }
  int TextHeight(const std::string& text) override {
    EXPECT_EQ(text, "АЙр^ъцЦ");
    return lineHeight;
  }
  void DrawText(int x, int y, const std::string& text) override {
    lines.push_back({pages, x, y, text});
  }
  bool NewPage() override {
    ++pages;
    return true;
  }
  bool EndDocument() override {
    printing = false;
    return true;
  }
};

struct FakeRaw : ::print::RawPrinter {
  bool openFails = false, startFails = false, writeFails = false, open = false, started = false;
  std::string printer, title, bytes;
  int copies = 0, ended = 0;
  bool landscape = false;
  bool Open(const std::string& name) override {
    // Recorded even when the open fails, so a test can check which name was tried.
    printer = name;
    return open = !openFails;
  }
  bool StartDocument(const std::string& t, int c, bool l) override {
    if (startFails) return false;
    title = t;
    copies = c;
    landscape = l;
    return started = true;
  }
  bool Write(const unsigned char* b, std::size_t n) override {
    if (writeFails) return false;
    // Appended by length, so zero bytes in the data are kept.
    bytes.append(reinterpret_cast<const char*>(b), n);
    return true;
  }
  bool EndDocument() override {
    ++ended;
    started = false;
    return true;
  }
  void Close() override { open = false; }
};

}  // namespace terminal::print::testing
