// libFuzzer target: the print style from both of its outside sources, the
// host's style text (command 12) and the values stored in the settings
// store by other programs, and the host's own values in the store (command
// 58). The first byte chooses which.
//  - Style text: stored, then read back as text; that text stored again
//    reads back the same (the text form is a fixed point).
//  - Stored values: NUL-separated texts for the current style's name and
//    each of its values; applying the style to the printer, its text form
//    and its printer name must cope with whatever is there, and the text
//    form, when it holds no '#' of its own, is again a fixed point.
//  - Host values: ESC-separated key, name and value; what the host writes
//    it reads back as it wrote it.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/settings_store.h"
#include "print/style/print_styles.h"
#include "print/style/style_layout.h"
#include "print/testing/recording_outputs.h"
#include "print/testing/style_test_support.h"

namespace {

namespace fs = std::filesystem;
namespace st = print::style;

constexpr const char* kStoredValues[] = {
    st::kSelectPrinter,     st::kFontName,      st::kFontSize,    st::kFontColor,
    st::kFontCharset,       st::kBold,          st::kItalic,      st::kUnderline,
    st::kStrikeOut,         st::kUpBound,       st::kDownBound,   st::kLeftBound,
    st::kRightBound,        st::kTakeOffString, st::kOrientation, st::kCopies,
    st::kTranslatePrinting, st::kPrintTtFont};

std::string& StoreFolder() {
  static std::string dir;
  return dir;
}

platform::SettingsStore& Store() {
  static std::unique_ptr<platform::SettingsStore> store;
  if (!store) store = std::make_unique<platform::SettingsStore>(StoreFolder() + "/registry.sqlite");
  return *store;
}

std::string TextForm(const print::PrintStyles& styles) {
  std::string text;
  styles.FormatDefaultStyle(text);
  return text;
}

// An empty first text stores the values under "Default_Document".
void StoreValues(platform::SettingsStore& store, std::string_view bytes) {
  platform::RegIni ini(store, st::SettingsKey(st::kGuiVersion));
  auto next = [&bytes] {
    const std::size_t end = std::min(bytes.find('\0'), bytes.size());
    std::string piece(bytes.substr(0, end));
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    return piece;
  };
  std::string style = next();
  if (style.empty()) style = st::kDefaultDocument;
  ini.WriteString(st::kCurrDoc, "", style);
  for (const char* value : kStoredValues) {
    if (bytes.empty()) break;
    ini.WriteString(st::StyleSection(style, value), "", next());
  }
}

void CheckHostValue(print::PrintStyles& styles, std::string_view bytes) {
  std::string parts[3];
  for (std::string& part : parts) {
    const std::size_t end = std::min(bytes.find('\x1b'), bytes.size());
    part = std::string(bytes.substr(0, end));
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
  }
  const std::string& key = parts[0];
  if (key.empty()) return;
  styles.HostRegistryAccess('1', key, parts[1], parts[2]);
  if (styles.HostRegistryAccess('2', key, parts[1], "") != parts[2] + "\x1b") __builtin_trap();
}

// The text form of an empty store.
std::string DefaultTextForm() {
  platform::SettingsStore& store = Store();
  print::RecordingPrinterDevice printer;
  print::testing::RecordingUi ui;
  return TextForm(print::PrintStyles(store, printer, ui));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = fs::temp_directory_path().string() + "/print-style-fuzz-XXXXXX";
  if (!::mkdtemp(pattern.data())) abort();
  StoreFolder() = pattern;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(StoreFolder(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool fromHost = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  platform::SettingsStore& store = Store();
  for (const std::string& key : store.ListSubkeys("")) store.DeleteKey(key);
  print::RecordingPrinterDevice printer;
  print::testing::RecordingUi ui;
  print::PrintStyles styles(store, printer, ui);

  if (data[0] % 3 == 2) {
    CheckHostValue(styles, bytes);
    return 0;
  }
  bool fixedPoint = true;
  if (fromHost) {
    styles.StoreDefaultStyle(bytes);
  } else {
    StoreValues(store, bytes);
    styles.ApplyCurrentStyle(true);
    (void)styles.GetCurrentPrinterName();
    // A stored text with '#' in it cannot travel in the text form.
    const auto separators = [](const std::string& t) {
      return std::count(t.begin(), t.end(), '#');
    };
    static const auto itemSeparators = separators(DefaultTextForm());
    const std::string text = TextForm(styles);
    fixedPoint = separators(text) == itemSeparators;
    if (fixedPoint) styles.StoreDefaultStyle(text);
  }
  const std::string first = TextForm(styles);
  styles.StoreDefaultStyle(first);
  const std::string second = TextForm(styles);
  if (fixedPoint && first != second) __builtin_trap();
  styles.ApplyCurrentStyle(true);
  return 0;
}
