#include "terminal/print/print_channel.h"

#include <unistd.h>

#include <cerrno>

#include "platform/codepage.h"
#include "platform/write_all.h"
#include "platform/write_failure.h"
#include "print/charset_text.h"
#include "terminal/print/local_file.h"
#include "terminal/print/preview_file.h"

namespace terminal::print {
namespace {

constexpr char kEsc = 27;
constexpr const char* kNoPrinters =
    "Нет ни одного принтера! Для выполнения печати создайте принтер.";
// Tall and deep letters: the line height covers every glyph of the font.
constexpr const char* kLineHeightSample = "АЙр^ъцЦ";

}  // namespace

PrintChannel::PrintChannel(PrintChannelHost& host, ::print::PagePrinter& pages,
                           ::print::RawPrinter& raw, PrintChannelConfig config)
    : host_(host), pages_(pages), raw_(raw), config_(std::move(config)) {}

PrintChannel::~PrintChannel() {
  // A preview file the host never closed holds half a job: it goes with the
  // program rather than waiting in the folder for a preview.
  if (previewFd_ >= 0) ClosePreview(false);
}

std::optional<std::string> PrintChannel::OpenPrintChannel(std::string title,
                                                          const std::string& styleText) {
  // Converts in place, which is why title is taken by value. The result is decoded as code page
  // 1251 further down.
  platform::DosToWin(reinterpret_cast<unsigned char*>(title.data()), title.size());
  // An open channel gives no reply at all and its job goes on untouched. The later failures answer
  // '2' and ESC instead.
  if (state_ != State::Closed) {
    host_.ShowOutputError(12);
    return std::nullopt;
  }
  const std::string failed{'2', kEsc};
  if (!host_.HasPrinters()) {
    host_.ShowMessage(kNoPrinters, "Morva");
    return failed;
  }
  if (!styleText.empty()) host_.StoreDefaultStyle(styleText);

  std::string titleText = platform::ToUtf8(platform::CodePage::Cp1251, title);
  const bool showMenu = host_.AlwaysShowMenu() != 0;
  bool outDev = host_.OutputDevice() != 0;
  int chosen = 0;
  if (showMenu) {
    chosen = host_.RunPrinterSelection(titleText);
    host_.BringToForeground();
    // 0 ends the open with the failure reply; 2 leads to the preview below.
    if (chosen == 0) return failed;
    outDev = host_.OutputDevice() != 0;
  }
  // Filled in after the selection, which is therefore given the empty title.
  if (titleText.empty()) titleText = "Morva_doc";

  settings_ = host_.ApplyCurrentStyle();
  bool ok;
  // Without the menu, a set output device leads to the preview only when font printing is on; with
  // it off, the job goes to the raw queue. With the menu, only the choice 2 leads to the preview.
  if ((!showMenu && outDev && settings_.fontPrinting) || chosen == 2)
    ok = OpenPreview();
  else if (settings_.fontPrinting)
    ok = OpenFontPrinting(titleText);
  else
    ok = OpenRawPrinting(titleText);
  if (!ok) return failed;
  // Clears the mark of an earlier job, so the first failed write of this one is reported again.
  jobBroken_ = false;
  return "1" + host_.FormatDefaultStyle() + kEsc;
}

bool PrintChannel::OpenPreview() {
  PreviewFile file = CreatePreviewFile("prev", config_.previewDir);
  if (file.fd < 0) return false;
  previewFd_ = file.fd;
  previewName_ = file.name;
  state_ = State::PreviewFile;
  return true;
}

void PrintChannel::WriteFailed(const std::string& what) {
  // Saved first, because the calls below may change errno before the reason is looked up.
  const int error = errno;
  if (jobBroken_) return;
  jobBroken_ = true;
  host_.ShowMessage("Не удалось записать " + what + ": " + platform::WriteFailureReason(error) +
                        ". Задание печати отменено.",
                    "Morva Error");
}

// StartPreview runs only for a whole job that is to be shown, and the file is deleted if it
// returns false. previewName_ is cleared last because PreviewPath needs it for the unlink.
void PrintChannel::ClosePreview(bool show) {
  ::close(previewFd_);
  previewFd_ = -1;
  // The preview program deletes the file once it has read it; half a job
  // is never shown.
  if (!show || jobBroken_ || !host_.StartPreview(previewName_)) ::unlink(PreviewPath().c_str());
  previewName_.clear();
}

std::string PrintChannel::PreviewPath() const {
  if (config_.previewDir.empty()) return previewName_;
  return config_.previewDir + "/" + previewName_;
}

bool PrintChannel::OpenFontPrinting(const std::string& title) {
  std::string error;
  if (!pages_.BeginDocument(title, error)) {
    host_.ShowMessage(error, "Morva Error");
    return false;
  }
  const ::print::PageMetrics m = pages_.Metrics();
  // Whole pixels per millimetre, as the printer's size in pixels and in
  // millimetres give them.
  const int perMmY = m.vertSizeMm > 0 ? m.vertRes / m.vertSizeMm : 0;
  const int perMmX = m.horzSizeMm > 0 ? m.horzRes / m.horzSizeMm : 0;
  topPx_ = static_cast<int>(perMmY * settings_.topMm);
  bottomPx_ = static_cast<int>(perMmY * settings_.bottomMm);
  leftPx_ = static_cast<int>(perMmX * settings_.leftMm);
  curX_ = leftPx_ + 1;
  curY_ = topPx_ + 1;
  pendingEject_ = false;
  state_ = State::FontPrinting;
  return true;
}

bool PrintChannel::OpenRawPrinting(const std::string& title) {
  if (!raw_.Open(host_.CurrentPrinterName())) return false;
  if (!raw_.StartDocument(title, settings_.copies, settings_.landscape)) {
    // A printer without a document is let go at once: holding it would keep
    // the channel open, and every later open would be refused without a
    // reply.
    raw_.Close();
    return false;
  }
  // Set only when the printer and the document are both open, so after a failure the channel can
  // be opened again.
  state_ = State::RawPrinting;
  return true;
}

void PrintChannel::PrintText(unsigned char* bytes, std::size_t length) {
  switch (state_) {
    case State::PreviewFile:
      if (settings_.translate || config_.translatePreview) platform::DosToWin(bytes, length);
      if (platform::WriteAll(previewFd_, bytes, length) != length)
        WriteFailed("файл " + PreviewPath());
      return;
    case State::RawPrinting:
      if (!raw_.Write(bytes, length)) WriteFailed("задание печати");
      return;
    case State::FontPrinting:
      if (pages_.Printing()) {
        DrawLines(bytes, length);
        return;
      }
      break;
    case State::Closed: break;
  }
  host_.ShowOutputError(32);
}

void PrintChannel::Draw(const unsigned char* bytes, std::size_t length) {
  pages_.DrawText(
      curX_, curY_,
      ::print::CharsetBytesToUtf8(pages_.FontCharset(),
                                  std::string_view(reinterpret_cast<const char*>(bytes), length)));
}

void PrintChannel::DrawLines(unsigned char* bytes, std::size_t length) {
  const int lineHeight = pages_.TextHeight(kLineHeightSample);
  // The position went back to the top when the eject was requested, so only the page change is
  // left to do here.
  if (pendingEject_) {
    pages_.NewPage();
    pendingEject_ = false;
  }
  if (settings_.translate) platform::DosToWin(bytes, length);
  const int pageHeight = pages_.Metrics().vertRes;
  std::size_t lineStart = 0;
  // Written as i + 1 < length because length - 1 would wrap around for an empty text.
  for (std::size_t i = 0; i + 1 < length; ++i) {
    if (bytes[i] != '\r' || bytes[i + 1] != '\n') continue;
    // An empty line draws nothing but still moves the position down.
    if (i > lineStart) Draw(bytes + lineStart, i - lineStart);
    // Looks at where the next line would start. On a page of 3300 pixels with a bottom margin of
    // 100, a line height of 40 and a gap of 10, a line at 3150 is followed by one at 3200, and a
    // line at 3151 by a new page.
    if (pageHeight - bottomPx_ < lineHeight + settings_.lineGap + curY_) {
      EjectPage(true);
    } else {
      curY_ += lineHeight + static_cast<int>(settings_.lineGap);
      curX_ = leftPx_ + 1;
    }
    lineStart = i + 2;
    // Steps over the LF; the loop itself steps over the CR.
    ++i;
  }
  if (lineStart < length) Draw(bytes + lineStart, length - lineStart);
}

// On the raw route the configured eject bytes are sent at once, whatever immediate says. On the
// font route a second request in a row carries out the first and stays pending itself, so two
// ejects before a text leave one empty page.
bool PrintChannel::EjectPage(bool immediate) {
  if (state_ == State::RawPrinting) return raw_.Write(config_.eject.bytes, config_.eject.count);
  if (state_ != State::FontPrinting) return false;
  bool ok = true;
  if (immediate || pendingEject_) ok = pages_.NewPage();
  // A requested eject waits for the next text, so an eject just before the
  // close adds no empty page.
  if (!immediate) pendingEject_ = true;
  curY_ = topPx_ + 1;
  curX_ = leftPx_ + 1;
  return ok;
}

void PrintChannel::EjectPageCommand() {
  if (state_ == State::PreviewFile) {
    const unsigned char esc = kEsc;
    if (platform::WriteAll(previewFd_, &esc, 1) != 1) WriteFailed("файл " + PreviewPath());
    return;
  }
  if (state_ == State::Closed || (state_ == State::FontPrinting && !pages_.Printing())) {
    host_.ShowOutputError(55);
    return;
  }
  EjectPage(false);
}

void PrintChannel::ClosePrintChannel() {
  switch (state_) {
    case State::PreviewFile: ClosePreview(true); break;
    case State::FontPrinting:
      if (!pages_.Printing()) {
        host_.ShowOutputError(13);
        return;
      }
      pages_.EndDocument();
      pendingEject_ = false;
      break;
    case State::RawPrinting:
      if (!jobBroken_) raw_.EndDocument();
      raw_.Close();
      break;
    case State::Closed: host_.ShowOutputError(13); return;
  }
  state_ = State::Closed;
}

void PrintChannel::DropChannel() {
  switch (state_) {
    case State::PreviewFile: ClosePreview(false); break;
    case State::FontPrinting:
      if (pages_.Printing()) pages_.EndDocument();
      pendingEject_ = false;
      break;
    case State::RawPrinting:
      // The host restarts the job after a reconnect; the part received so
      // far is dropped with the queue, so a job prints whole or not at all.
      raw_.Close();
      break;
    case State::Closed: break;
  }
  state_ = State::Closed;
}

void CloseAllOutputs(const std::function<void()>& clearHostBusy, LocalFile& localFile,
                     PrintChannel& channel) {
  // Calling an empty std::function would throw, and the file and the channel would then stay open.
  if (clearHostBusy) clearHostBusy();
  localFile.CloseLocalFile();
  channel.DropChannel();
}

}  // namespace terminal::print
