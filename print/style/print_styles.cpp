/*
 * Keeps the print style in the settings store and brings it to the printer. Applying first offers
 * to copy settings from an older version, then reads the current style, matches its printer
 * against the installed ones, and sets font, margins, copies and orientation. The host reaches the
 * same store in two other ways: a '#'-separated text for the default style, and single reads and
 * writes by key and name. One recursive lock guards the printer object and the applied settings
 * between threads.
 */
#include "print/style/print_styles.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <exception>

#include "platform/codepage.h"
#include "print/style/style_layout.h"

namespace print {
namespace {

using platform::CodePage;
using platform::RegIni;
namespace st = style;

constexpr const char* kQuestionCaption = "Сообщение";
constexpr const char* kFailureMessage = "Не удалось определить свойства принтера поумолчанию !";
constexpr char kEsc = 0x1b;

// The fourteen items of the style text, in the order they are written.
struct StyleTextItem {
  const char* key;
  const char* value;
  long st::StyleDefaults::*def;  // nullptr: the text item FONT_NAME
};
// Both directions use this table: FormatDefaultStyle writes the items and StoreDefaultStyle looks
// them up. Keys must be in upper case, because an incoming key is upper-cased before the
// comparison. The four font style flags share one default.
const StyleTextItem kStyleTextItems[] = {
    {"FONT_NAME", st::kFontName, nullptr},
    {"FONT_SIZE", st::kFontSize, &st::StyleDefaults::fontSize},
    {"TRANSLATE_PRINTING", st::kTranslatePrinting, &st::StyleDefaults::translatePrinting},
    {"FONT_CHARSET", st::kFontCharset, &st::StyleDefaults::fontCharset},
    {"FONT_COLOR", st::kFontColor, &st::StyleDefaults::fontColor},
    {"COPIES", st::kCopies, &st::StyleDefaults::copies},
    {"UP_BOUND", st::kUpBound, &st::StyleDefaults::upBound},
    {"LEFT_BOUND", st::kLeftBound, &st::StyleDefaults::leftBound},
    {"DOWN_BOUND", st::kDownBound, &st::StyleDefaults::downBound},
    {"ORIENTATION", st::kOrientation, &st::StyleDefaults::orientation},
    {"FONT_STYLE_BOLD", st::kBold, &st::StyleDefaults::styleFlag},
    {"FONT_STYLE_ITALIC", st::kItalic, &st::StyleDefaults::styleFlag},
    {"FONT_STYLE_UNDERLINE", st::kUnderline, &st::StyleDefaults::styleFlag},
    {"FONT_STYLE_STRICKOUT", st::kStrikeOut, &st::StyleDefaults::styleFlag},
};

// The style values copied from an older version, with the defaults of the
// copy for absent ones.
struct CopiedValue {
  const char* value;
  long st::StyleDefaults::*def;  // nullptr: a text value
};
const CopiedValue kCopiedStyleValues[] = {
    {st::kPrintTtFont, &st::StyleDefaults::printTtFont},
    {st::kSelectPrinter, nullptr},
    {st::kTranslatePrinting, &st::StyleDefaults::translatePrinting},
    {st::kFontCharset, &st::StyleDefaults::fontCharset},
    {st::kFontName, nullptr},
    {st::kFontColor, &st::StyleDefaults::fontColor},
    {st::kFontSize, &st::StyleDefaults::fontSize},
    {st::kBold, &st::StyleDefaults::styleFlag},
    {st::kItalic, &st::StyleDefaults::styleFlag},
    {st::kStrikeOut, &st::StyleDefaults::styleFlag},
    {st::kUnderline, &st::StyleDefaults::styleFlag},
    {st::kDownBound, &st::StyleDefaults::downBound},
    {st::kLeftBound, &st::StyleDefaults::leftBound},
    {st::kOrientation, &st::StyleDefaults::orientation},
    {st::kUpBound, &st::StyleDefaults::upBound},
    {st::kCopies, &st::StyleDefaults::copies},
};

// A whole decimal number in the 32-bit range: optional leading blanks,
// optional sign, digits and nothing else.
bool ParseInteger(const std::string& text, long& out) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Blank text or a lone sign has no digits and is refused; `out` is left as it was on every
  // failure.
  if (i == text.size()) return false;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    value = value * 10 + (text[i] - '0');
    // Stopping above 2147483648 keeps the sum far from overflowing and still lets -2147483648
    // through; a positive 2147483648 passes here and is refused by the range check after the loop.
    if (value > 2147483648LL) return false;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return false;
  out = static_cast<long>(value);
  return true;
}

// Host text is Windows-1251 and stored text is UTF-8; keys, names and values are converted on the
// way in or out.
std::string FromHost(std::string_view bytes) { return platform::ToUtf8(CodePage::Cp1251, bytes); }
std::string ToHost(std::string_view utf8) { return platform::FromUtf8(CodePage::Cp1251, utf8); }

}  // namespace

// These defaults do nothing, so a UI without a window of its own need not override them;
// CopyVersion then uses a default placement for absent window values.
void StyleUi::SetScreenFont(const std::string&, long, long) {}
WindowPlacement StyleUi::CurrentPlacement() { return {}; }
void StyleUi::ApplyPlacement(const WindowPlacement&) {}

const TerminalVariant& TerminalVariant::Gui() {
  static const TerminalVariant v{
      std::string(st::kGuiVersion),
      {"5.3",  "5.2",  "5.1",  "5.0",  "4.3", "4.2", "4.1", "4.0", "3.14",
       "3.13", "3.12", "3.11", "3.10", "3.9", "3.8", "3.7", "3.6", "3.5",
       "3.4",  "3.3",  "3.2",  "3.1",  "3.0", "2.8", "2.7", "2.6", "2.5"},
      true,
      "Скопировать настройки из предыдущей версии Morvex?",
      "Внимание !  Принтер, установленный по умолчанию в Вашей системе, сейчас недоступен. "
      "Корректная установка параметров для печати может не работать. Рекомендуется изменить "
      "принтер по умолчанию и зарегестрировать сессию работы Morvex заново. "};
  return v;
}

const TerminalVariant& TerminalVariant::Console() {
  static const TerminalVariant v{
      std::string(st::kConsoleVersion),
      {"3.13", "3.12", "3.11", "3.10", "3.9", "3.8", "3.7", "3.6", "3.5", "3.4", "3.3", "3.2",
       "3.1", "3.0", "2.8", "2.7", "2.6", "2.5"},
      false,
      "Скопировать настройки из предыдущей версии MORVA?",
      "Внимание !  Принтер, установленный по умолчанию в Вашей системе, сейчас недоступен. "
      "Корректная установка параметров для печати может не работать. Рекомендуется изменить "
      "принтер по умолчанию и зарегестрировать сессию работы Morva заново. "};
  return v;
}

PrintStyles::PrintStyles(platform::SettingsStore& store, PrinterDevice& printer, StyleUi& ui,
                         const TerminalVariant& variant)
    : store_(store),
      printer_(printer),
      ui_(ui),
      variant_(variant),
      settingsKey_(st::SettingsKey(variant.version)) {
  store_.CreateKey(settingsKey_);
}

// The printer stays locked as long as the caller keeps the returned object. The mutex is recursive
// so that a thread already holding it, while it paints for example, can still call printSettings
// or ApplyCurrentStyle.
std::unique_lock<std::recursive_mutex> PrintStyles::LockPrinter() const {
  return std::unique_lock<std::recursive_mutex>(printerLock_);
}

PrintSettings PrintStyles::printSettings() const {
  auto lock = LockPrinter();
  return settings_;
}

void PrintStyles::ApplyCurrentStyle(bool warn) {
  std::string message;
  try {
    // Migration may wait for the user's answer, so it runs before the lock is taken; otherwise
    // printing threads would wait too. Likewise the message is only kept here and shown once the
    // lock is gone. An exception in either step becomes the failure message.
    MigrateSettings();
    auto lock = LockPrinter();
    message = ApplyLocked(warn);
  } catch (const std::exception&) {
    message = kFailureMessage;
  }
  if (!message.empty()) ui_.ShowMessage(message);
}

// Expects the printer lock to be held and returns the message to show, empty for none.
std::string PrintStyles::ApplyLocked(bool warn) {
  const RegIni ini(store_, settingsKey_);
  const st::StyleDefaults& def = st::kApplyDefaults;
  const std::string doc = ini.ReadString(st::kCurrDoc, "", "");
  auto section = [&](const char* value) { return st::StyleSection(doc, value); };
  auto readInt = [&](const char* value, long fallback) {
    return ini.ReadInteger(section(value), "", fallback);
  };

  const std::string wanted =
      platform::FoldCaseUtf8(ini.ReadString(section(st::kSelectPrinter), "", ""));
  std::string listed;
  // The comparison ignores case, but the installed spelling is what gets selected:
  // QtPrinterDevice::SelectPrinter compares exactly, so a stored "halden_pdf" has to become
  // "Halden_PDF".
  for (const auto& name : printer_.PrinterNames()) {
    if (platform::FoldCaseUtf8(name) == wanted) {
      listed = name;
      break;
    }
  }
  // No printers, no printer named, or one no longer installed: printing
  // goes on with the printer object as it is.
  if (listed.empty()) return "";
  if (!printer_.SelectPrinter(listed)) return kFailureMessage;

  // Face and size fall back to the printer's present font, which also keeps its face when the
  // stored one is not installed. Colour, charset and the flags fall back to fixed defaults
  // instead.
  PrinterFont font = printer_.Font();
  const std::string face = ini.ReadString(section(st::kFontName), "", "");
  if (!face.empty() && printer_.HasFont(face)) font.face = face;
  font.size = readInt(st::kFontSize, font.size);
  font.color = readInt(st::kFontColor, def.fontColor);
  font.charset = readInt(st::kFontCharset, def.fontCharset);
  font.bold = readInt(st::kBold, def.styleFlag) == 1;
  font.italic = readInt(st::kItalic, def.styleFlag) == 1;
  font.underline = readInt(st::kUnderline, def.styleFlag) == 1;
  font.strikeOut = readInt(st::kStrikeOut, def.styleFlag) == 1;
  printer_.SetFont(font);

  settings_.topMm = readInt(st::kUpBound, def.upBound);
  settings_.bottomMm = readInt(st::kDownBound, def.downBound);
  settings_.leftMm = readInt(st::kLeftBound, def.leftBound);
  settings_.rightMm = readInt(st::kRightBound, def.rightBound);
  settings_.lineGap = readInt(st::kTakeOffString, def.takeOffString);
  settings_.translate = readInt(st::kTranslatePrinting, def.translatePrinting) != 0;
  settings_.fontPrinting = readInt(st::kPrintTtFont, def.printTtFont) != 0;

  const long copies = readInt(st::kCopies, def.copies);
  const long orientation = readInt(st::kOrientation, def.orientation);
  // Font and margins are already in place here, so a lost queue costs only the copies and
  // orientation. When SetCopies fails, SetOrientation is not tried, and the warning appears only
  // if the caller asked for it.
  const bool reached = printer_.SetCopies(static_cast<int>(copies)) &&
                       printer_.SetOrientation(orientation == 1 ? PageOrientation::Landscape
                                                                : PageOrientation::Portrait);
  return !reached && warn ? variant_.unavailableWarning : "";
}

void PrintStyles::MigrateSettings() {
  // 1 ends the search: this version has settings already, or the user answered the question for an
  // older one. 0 means that version has none, so the next is tried.
  for (const auto& version : variant_.olderVersions)
    if (CopySettingsFromVersion(version) == 1) return;
}

bool PrintStyles::HasSettings(const std::string& key) const {
  // The GUI is recognised by a value stored for its window, the console by its menu setting. There
  // 2 serves as the mark for an absent value, so a stored 2 counts as absent too.
  if (variant_.gui) return store_.ValueExists(key + st::kMorvaWindow, st::kShowCmd);
  return RegIni(store_, key).ReadInteger(st::kAlwaysShowMenu, "", 2) != 2;
}

int PrintStyles::CopySettingsFromVersion(std::string_view version) {
  if (HasSettings(settingsKey_)) return 1;
  const std::string oldKey = st::SettingsKey(version);
  if (!HasSettings(oldKey)) return 0;
  // A refusal also returns 1, so older versions are not offered one after another. It writes
  // nothing, so the question returns on the next apply unless settings have been stored by then.
  if (!ui_.AskYesNo(variant_.copyQuestion, kQuestionCaption)) return 1;
  CopyVersion(oldKey);
  return 1;
}

void PrintStyles::CopyVersion(const std::string& oldKey) {
  const RegIni from(store_, oldKey);
  RegIni to(store_, settingsKey_);
  auto copyInt = [&](const std::string& section, const char* ident, long def) {
    // The value is written even when the old key lacks it, so the new key holds the default
    // explicitly and later reads no longer use their own fallback.
    to.WriteInteger(section, ident, from.ReadInteger(section, ident, def));
  };
  auto copyText = [&](const std::string& section, const char* ident, const char* def) {
    to.WriteString(section, ident, from.ReadString(section, ident, def));
  };

  copyInt(st::kAlwaysShowMenu, "", st::kAlwaysShowMenuDefault);
  copyInt(st::kShowPreview, "", st::kShowPreviewDefault);
  copyText(st::kCurrDoc, "", "1");

  if (variant_.gui) {
    copyText(st::kMorvaWindow, st::kWindowFontName, st::kWindowFontNameDefault);
    copyInt(st::kMorvaWindow, st::kWindowFontSize, st::kWindowFontSizeDefault);
    copyInt(st::kMorvaWindow, st::kWindowFontCharset, st::kWindowFontCharsetDefault);
    ui_.SetScreenFont(
        to.ReadString(st::kMorvaWindow, st::kWindowFontName, st::kWindowFontNameDefault),
        to.ReadInteger(st::kMorvaWindow, st::kWindowFontSize, st::kWindowFontSizeDefault),
        to.ReadInteger(st::kMorvaWindow, st::kWindowFontCharset, st::kWindowFontCharsetDefault));
    copyInt(st::kMorvaWindow, st::kEmulMorva314, st::kEmulMorva314Default);
  }

  const WindowPlacement current = ui_.CurrentPlacement();
  for (const st::PlacementValue& v : st::kPlacementValues)
    copyInt(st::kMorvaWindow, v.ident, current.*v.field);
  if (variant_.gui) {
    WindowPlacement placement;
    for (const st::PlacementValue& v : st::kPlacementValues)
      placement.*v.field =
          static_cast<int>(from.ReadInteger(st::kMorvaWindow, v.ident, current.*v.field));
    ui_.ApplyPlacement(placement);
  }

  const st::StyleDefaults& def = st::kStoredDefaults;
  for (const auto& name : store_.ListSubkeys(oldKey + st::kDocData)) {
    for (const auto& v : kCopiedStyleValues) {
      const std::string section = st::StyleSection(name, v.value);
      if (v.def)
        copyInt(section, "", def.*v.def);
      else
        copyText(section, "", "");
    }
    to.WriteString(st::kDocuments, name, "");
  }
}

void PrintStyles::FormatDefaultStyle(std::string& buffer) const {
  const RegIni ini(store_, settingsKey_);
  const st::StyleDefaults& def = st::kStoredDefaults;
  bool first = true;
  for (const auto& item : kStyleTextItems) {
    // Text already in `buffer` is kept. '#' stands between items and not after the last, as in
    // FONT_NAME=Arial#FONT_SIZE=14; texts are converted for the host, numbers are written in
    // decimal.
    if (!first) buffer += '#';
    first = false;
    buffer += item.key;
    buffer += '=';
    const std::string section = st::StyleSection(st::kDefaultDocument, item.value);
    if (item.def)
      buffer += std::to_string(ini.ReadInteger(section, "", def.*item.def));
    else
      buffer += ToHost(ini.ReadString(section, "", ""));
  }
}

void PrintStyles::StoreDefaultStyle(std::string_view styleText) {
  std::string text(styleText);
  if (text.empty() || text.back() != '#') text += '#';

  RegIni ini(store_, settingsKey_);
  // The default style becomes the current one even if no item in the text is usable.
  ini.WriteString(st::kDocuments, st::kDefaultDocument, "");
  ini.WriteString(st::kCurrDoc, "", st::kDefaultDocument);

  std::size_t start = 0;
  for (std::size_t end; (end = text.find('#', start)) != std::string::npos; start = end + 1) {
    const std::string piece = text.substr(start, end - start);
    const std::size_t eq = piece.find('=');
    // From "COPIES=3#BAD#=5" only COPIES is stored: BAD has no '=' and the last piece has no key.
    // A value may hold '=' itself, since the split is at the first one.
    if (eq == std::string::npos || eq == 0) continue;
    const std::string key = platform::UpperUtf8(FromHost(piece.substr(0, eq)));
    const std::string value = piece.substr(eq + 1);
    for (const auto& item : kStyleTextItems) {
      if (key != item.key) continue;
      const std::string section = st::StyleSection(st::kDefaultDocument, item.value);
      // A number that fails to parse leaves the stored value unchanged.
      long number = 0;
      if (!item.def)
        ini.WriteString(section, "", FromHost(value));
      else if (ParseInteger(value, number))
        ini.WriteInteger(section, "", number);
      break;
    }
  }
}

std::string PrintStyles::GetCurrentPrinterName() {
  const RegIni ini(store_, settingsKey_);
  const std::string doc = ini.ReadString(st::kCurrDoc, "", "");
  std::string name = ini.ReadString(st::StyleSection(doc, st::kSelectPrinter), "", "");
  // A stored "Halden_PDF on cups" yields "Halden_PDF". If nothing is left, the default printer is
  // asked for under the lock, because that call uses the printer object.
  const std::size_t on = name.find(" on ");
  if (on != std::string::npos) name.erase(on);
  if (name.empty()) {
    auto lock = LockPrinter();
    name = printer_.DefaultPrinterName();
  }
  return name;
}

std::string PrintStyles::HostRegistryAccess(char op, std::string_view key, std::string_view name,
                                            std::string_view value) {
  // Op '1' writes and '2' reads. An empty reply means a write, another op or an empty key; a
  // read's reply ends in ESC, so even an empty value can be told from no reply.
  if (key.empty() || (op != '1' && op != '2')) return "";
  const std::string k = FromHost(key), n = FromHost(name), v = FromHost(value);
  if (op == '1') {
    try {
      store_.WriteValue(k, n, v);
    } catch (const platform::SettingsStoreError&) {
      // The host gets no reply to a write; the store keeps what it had.
    }
    return "";
  }
  std::string result = v;
  try {
    if (auto stored = store_.ReadValue(k, n)) result = *stored;
  } catch (const platform::SettingsStoreError&) {
    // Read as the default, so the host still gets its reply.
  }
  std::string reply = ToHost(result);
  reply += kEsc;
  return reply;
}

}  // namespace print
