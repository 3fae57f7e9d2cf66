/*
 * Fills the connect dialog's fields and action list from the PLINK settings and judges what the
 * user entered. The front end edits fields_ in place; Submit and Complete both go through
 * FirstMissing, so they cannot disagree. Ports stay text until ParsePort turns them into numbers,
 * with 0 meaning unusable.
 */
#include "terminal/session/connect_dialog.h"

namespace terminal::session {

int ParsePort(const std::string& text) {
  // At most five digits keep value within 99999, so the int cannot overflow before the range test.
  if (text.empty() || text.size() > 5) return 0;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value <= 65535 ? value : 0;
}

ConnectDialog::ConnectDialog(const PlinkSettings& plink, const std::string& morvaTitle)
    : caption_(morvaTitle.empty() ? std::string(kCaption) : morvaTitle + " " + kCaption),
      telnetPortVisible_(plink.telnetPort <= 0) {
  if (plink.defActs) {
    actions_ = BuiltInStartActions();
    selected_ = 0;
  }
  const int builtIn = static_cast<int>(actions_.size());
  for (std::size_t i = 0; i < plink.actions.size(); ++i) {
    actions_.push_back(plink.actions[i]);
    // actDef counts from 1 among the configured actions: after three built-in ones, actDef 2
    // matches i = 1 and selects 3 + 1 = 4.
    if (static_cast<long>(i) + 1 == plink.actDef) selected_ = builtIn + static_cast<int>(i);
  }

  fields_.address = plink.server;
  fields_.login = plink.login;
  fields_.password = plink.pass;
  if (plink.port != 0) fields_.sshPort = std::to_string(plink.port);
  if (plink.telnetPort != 0) fields_.telnetPort = std::to_string(plink.telnetPort);
}

void ConnectDialog::SelectAction(int index) {
  // -1 is let through as "no action"; other indexes outside the list leave the old choice
  // standing.
  if (index >= -1 && index < static_cast<int>(actions_.size())) selected_ = index;
}

std::optional<std::string> ConnectDialog::FirstMissing() const {
  if (fields_.address.empty()) return kAddressLabel;
  if (fields_.login.empty()) return kLoginLabel;
  if (fields_.password.empty()) return kPasswordLabel;
  if (ParsePort(fields_.sshPort) == 0) return kSshPortLabel;
  if (ParsePort(fields_.telnetPort) == 0) return kTelnetPortLabel;
  return std::nullopt;
}

std::optional<std::string> ConnectDialog::Submit() const {
  if (auto label = FirstMissing()) return "Введите поле '" + *label + "'";
  return std::nullopt;
}

int ConnectDialog::sshPort() const { return ParsePort(fields_.sshPort); }
int ConnectDialog::telnetPort() const { return ParsePort(fields_.telnetPort); }

std::string ConnectDialog::actionScript() const {
  if (selected_ < 0 || selected_ >= static_cast<int>(actions_.size())) return {};
  return actions_[selected_].script;
}

}  // namespace terminal::session
