#include "terminal/console/console_page_printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/paths.h"
#include "print/charset_text.h"
#include "terminal/console/splash.h"

namespace terminal::console {

ConsolePagePrinter::ConsolePagePrinter(Print print, Charset charset)
    : print_(std::move(print)), charset_(std::move(charset)) {}

ConsolePagePrinter::~ConsolePagePrinter() {
  if (!file_) return;
  std::fclose(file_);
  ::unlink(path_.c_str());
}

bool ConsolePagePrinter::BeginDocument(const std::string& title, std::string& error) {
  if (!display_available()) {
    error = kNoFontPrinting;
    return false;
  }
  std::string path = platform::TempDir() + "morva-print-XXXXXX";
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0 || !(file_ = ::fdopen(fd, "wb"))) {
    if (fd >= 0) ::close(fd);
    error = "Не удалось создать файл печати в " + platform::TempDir();
    return false;
  }
  path_ = path;
  title_ = title;
  lastY_ = -1;
  documentCharset_ = charset_();
  return true;
}

::print::PageMetrics ConsolePagePrinter::Metrics() {
  // 1 000 000 000 pixels over 297 mm: no page ends before the host says so.
  return {300, 2480000, 1000000000, 210, 297};
}

void ConsolePagePrinter::DrawText(int, int y, const std::string& text) {
  if (!file_) return;
  // Text on the line already written continues it; each line further down
  // is one line ending (blank lines included).
  if (lastY_ >= 0 && y > lastY_) {
    const int lines = std::max(1, (y - lastY_ + kLineHeight / 2) / kLineHeight);
    for (int i = 0; i < lines; ++i) std::fputs("\r\n", file_);
  }
  lastY_ = y;
  // The file holds the bytes as the host sent them, in the font's code page.
  const std::string bytes = ::print::Utf8ToCharsetBytes(documentCharset_, text);
  std::fwrite(bytes.data(), 1, bytes.size(), file_);
}

bool ConsolePagePrinter::NewPage() {
  if (!file_) return false;
  std::fputc(27, file_);
  lastY_ = -1;
  return true;
}

bool ConsolePagePrinter::EndDocument() {
  if (!file_) return false;
  const bool written = std::fclose(file_) == 0;
  file_ = nullptr;
  if (written && print_(path_, title_)) return true;
  ::unlink(path_.c_str());
  return false;
}

}  // namespace terminal::console
