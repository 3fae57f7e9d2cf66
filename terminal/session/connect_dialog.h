// What the connect dialog of the SSH path holds and how it decides: the
// front end draws the fields and buttons and hands the button presses here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terminal/session/session_settings.h"

namespace terminal::session {

class ConnectDialog {
 public:
  static constexpr char kCaption[] = "Введите параметры подключения";

  // The field captions, as the dialog labels them.
  static constexpr char kAddressLabel[] = "IP Address:";
  static constexpr char kLoginLabel[] = "Login:";
  static constexpr char kPasswordLabel[] = "Password:";
  static constexpr char kSshPortLabel[] = "SSH port:";
  static constexpr char kTelnetPortLabel[] = "TELNETport:";
  static constexpr char kActionLabel[] = "Запустить:";

  // Texts of the fields (edIP, edLogin, edPass, edSSH, edTELNET).
  struct Fields {
    std::string address;
    std::string login;
    std::string password;
    std::string sshPort;
    std::string telnetPort;
  };

  // Prepares the dialog from the PLINK settings: caption (MORVA_TITLE and a
  // blank in front when set), the action lists, the preselected action, and
  // the fields that are set (texts not empty, ports not 0).
  ConnectDialog(const PlinkSettings& plink, const std::string& morvaTitle);

  const std::string& caption() const { return caption_; }
  bool telnetPortVisible() const { return telnetPortVisible_; }
  const std::vector<StartAction>& actions() const { return actions_; }

  Fields& fields() { return fields_; }
  const Fields& fields() const { return fields_; }
  int selectedAction() const { return selected_; }  // -1: none
  void SelectAction(int index);

  // Whether all five values came from the configuration, so no dialog is
  // needed.
  bool Complete() const { return !FirstMissing(); }

  // "Подключиться": the message to show, in which case the dialog stays
  // open, or nothing when the dialog closes with OK. Fields are tested in
  // the order address, login, password, SSH port, Telnet port; a port that
  // is not a number from 1 to 65535 counts as missing.
  std::optional<std::string> Submit() const;

  // Values after OK.
  int sshPort() const;
  int telnetPort() const;
  // Script text of the chosen action, empty when none is chosen.
  std::string actionScript() const;

 private:
  std::optional<std::string> FirstMissing() const;

  std::string caption_;
  bool telnetPortVisible_ = true;
  std::vector<StartAction> actions_;
  int selected_ = -1;
  Fields fields_;
};

// Port text as a number from 1 to 65535, or 0 when it is not one.
int ParsePort(const std::string& text);

}  // namespace terminal::session
