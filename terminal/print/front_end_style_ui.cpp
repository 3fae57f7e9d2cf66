#include "terminal/print/front_end_style_ui.h"

#include "terminal/session/front_end.h"

namespace terminal::print {

FrontEndStyleUi::FrontEndStyleUi(terminal::session::FrontEnd& frontEnd, std::string caption)
    : frontEnd_(frontEnd), caption_(std::move(caption)) {}

bool FrontEndStyleUi::AskYesNo(const std::string& text, const std::string& caption) {
  bool yes = false;
  frontEnd_.RunOnWindowThread([&] { yes = frontEnd_.AskYesNo(text, caption); });
  return yes;
}

void FrontEndStyleUi::ShowMessage(const std::string& text) {
  frontEnd_.RunOnWindowThread([&] { frontEnd_.ShowMessage(text, caption_); });
}

void FrontEndStyleUi::SetScreenFont(const std::string& face, long size, long charset) {
  if (screenFont) frontEnd_.RunOnWindowThread([&] { screenFont(face, size, charset); });
}

::print::WindowPlacement FrontEndStyleUi::CurrentPlacement() {
  ::print::WindowPlacement p;
  if (placement) frontEnd_.RunOnWindowThread([&] { p = placement(); });
  return p;
}

void FrontEndStyleUi::ApplyPlacement(const ::print::WindowPlacement& p) {
  if (applyPlacement) frontEnd_.RunOnWindowThread([&] { applyPlacement(p); });
}

}  // namespace terminal::print
