// vestrel-reg: reads and edits the settings store from the command line, the
// way the registry editor and reg.exe do on Windows, and moves keys in and
// out as REGEDIT4 text.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bounded_read.h"
#include "platform/codepage.h"
#include "platform/info_options.h"
#include "platform/settings_store.h"

namespace {

constexpr platform::UsageText kUsage = {
    "Использование: vestrel-reg [--store ФАЙЛ] КОМАНДА ...\n"
    "\n"
    "Команды:\n"
    "  query РАЗДЕЛ [ЗНАЧЕНИЕ]     показать значения и подразделы раздела или одно значение\n"
    "  set РАЗДЕЛ ЗНАЧЕНИЕ ДАННЫЕ   записать строковое значение (раздел создаётся)\n"
    "  delete РАЗДЕЛ [ЗНАЧЕНИЕ]     удалить значение или раздел со всеми подразделами\n"
    "  export РАЗДЕЛ [ФАЙЛ]         выгрузить раздел в формате REGEDIT4 (без ФАЙЛА или\n"
    "                               с \"-\" — в стандартный вывод)\n"
    "  import ФАЙЛ                  загрузить файл REGEDIT4 или REGEDIT5 (\"-\" — стандартный "
    "ввод)\n"
    "  --help                       эта справка\n"
    "  --version                    версия программы\n"
    "\n"
    "РАЗДЕЛ — путь относительно HKEY_CURRENT_USER через \"\\\", можно с приставкой\n"
    "HKEY_CURRENT_USER\\ или HKCU\\. ЗНАЧЕНИЕ \"\" или @ — значение раздела по умолчанию.\n"
    "Хранилище: ФАЙЛ из --store, иначе $VESTREL_REGISTRY, иначе\n"
    "$XDG_CONFIG_HOME/vestrel/registry.sqlite (по умолчанию ~/.config).\n",
    "Usage: vestrel-reg [--store FILE] COMMAND ...\n"
    "\n"
    "Commands:\n"
    "  query KEY [VALUE]            show the values and subkeys of a key, or one value\n"
    "  set KEY VALUE DATA           write a string value (the key is created)\n"
    "  delete KEY [VALUE]           delete a value, or a key with all its subkeys\n"
    "  export KEY [FILE]            export a key in REGEDIT4 form (without FILE or\n"
    "                               with \"-\" to standard output)\n"
    "  import FILE                  import a REGEDIT4 or REGEDIT5 file (\"-\" standard input)\n"
    "  --help                       this help\n"
    "  --version                    the program's version\n"
    "\n"
    "KEY is a path below HKEY_CURRENT_USER with \"\\\", optionally with the prefix\n"
    "HKEY_CURRENT_USER\\ or HKCU\\. VALUE \"\" or @ is the key's default value.\n"
    "Store: FILE of --store, else $VESTREL_REGISTRY, else\n"
    "$XDG_CONFIG_HOME/vestrel/registry.sqlite (~/.config by default).\n"};

// Kept in upper case because KeyArgument compares it with the output of Upper.
constexpr const char* kHive = "HKEY_CURRENT_USER";
constexpr const char* kDefaultName = "(По умолчанию)";

// Failure to report: message to stderr, exit code.
struct ToolError {
  std::string message;
  // 1 means the operation failed; 2 means the command line was wrong, and main then adds the hint
  // about --help.
  int code = 1;
};

// Changes ASCII letters alone ('a' is 97, 97 - 32 = 65 is 'A'), so the bytes of multi-byte UTF-8
// characters pass through untouched.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// KEY of the command line -> path relative to HKEY_CURRENT_USER.
std::string KeyArgument(std::string_view arg) {
  std::string key = platform::NormalizeKeyPath(arg);
  // Without a backslash find gives npos and the whole key is the first part. "hkcu\Software\X"
  // gives "HKCU" here and "Software\X" as the result; a bare "HKCU" gives the empty path, which
  // stands for the root.
  std::string first = Upper(key.substr(0, key.find('\\')));
  if (first == kHive || first == "HKCU") {
    std::size_t sep = key.find('\\');
    return sep == std::string::npos ? std::string() : key.substr(sep + 1);
  }
  // Other root names are refused here; otherwise they would be taken for ordinary keys below
  // HKEY_CURRENT_USER. The rfind at position 0 is a prefix test, so a first part starting with
  // "HKEY_" is refused unless it matched above.
  if (first.rfind("HKEY_", 0) == 0 || first == "HKLM" || first == "HKCR" || first == "HKU" ||
      first == "HKCC")
    throw ToolError{"в хранилище есть только раздел HKEY_CURRENT_USER, а не " + first};
  return key;
}

std::string ValueArgument(std::string_view arg) {
  return arg == "@" ? std::string() : std::string(arg);
}

// The root has an empty path and must not get a trailing backslash.
std::string FullName(const std::string& spelled) {
  return spelled.empty() ? std::string(kHive) : std::string(kHive) + "\\" + spelled;
}

// Returns the key as the store spells it, so output shows the stored letter case and not the one
// typed. It doubles as the existence check: a missing key ends the command with exit code 1.
std::string Spelled(const platform::SettingsStore& store, const std::string& key) {
  auto spelled = store.SpelledKey(key);
  if (!spelled) throw ToolError{"раздел не найден: " + FullName(key)};
  return *spelled;
}

void PrintValue(const std::string& name, const std::string& data) {
  std::cout << "    " << (name.empty() ? kDefaultName : name) << "    REG_SZ    " << data << "\n";
}

int Query(platform::SettingsStore& store, const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2)
    throw ToolError{"query: нужен РАЗДЕЛ и, может быть, ЗНАЧЕНИЕ", 2};
  std::string key = KeyArgument(args[0]);
  std::string spelled = Spelled(store, key);
  if (args.size() == 2) {
    std::string want = platform::FoldCaseUtf8(ValueArgument(args[1]));
    for (const std::string& name : store.ListValues(key)) {
      if (platform::FoldCaseUtf8(name) != want) continue;
      auto data = store.ReadValue(key, name);
      if (!data) break;  // deleted meanwhile
      std::cout << FullName(spelled) << "\n";
      PrintValue(name, *data);
      return 0;
    }
    throw ToolError{"значение не найдено: " + std::string(args[1]) + " в разделе " +
                    FullName(spelled)};
  }
  std::cout << FullName(spelled) << "\n";
  for (const std::string& name : store.ListValues(key))
    if (auto data = store.ReadValue(key, name)) PrintValue(name, *data);
  auto subkeys = store.ListSubkeys(key);
  if (!subkeys.empty()) std::cout << "\n";
  for (const std::string& sub : subkeys)
    std::cout << FullName(spelled.empty() ? sub : spelled + "\\" + sub) << "\n";
  return 0;
}

int Set(platform::SettingsStore& store, const std::vector<std::string>& args) {
  if (args.size() != 3) throw ToolError{"set: нужны РАЗДЕЛ, ЗНАЧЕНИЕ и ДАННЫЕ", 2};
  // The data goes in exactly as typed, always as a string. Failures of the store arrive as
  // exceptions and are reported by main.
  store.WriteValue(KeyArgument(args[0]), ValueArgument(args[1]), args[2]);
  return 0;
}

int Delete(platform::SettingsStore& store, const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2)
    throw ToolError{"delete: нужен РАЗДЕЛ и, может быть, ЗНАЧЕНИЕ", 2};
  std::string key = KeyArgument(args[0]);
  if (args.size() == 2) {
    if (!store.DeleteValue(key, ValueArgument(args[1])))
      throw ToolError{"значение не найдено: " + args[1] + " в разделе " + FullName(key)};
    return 0;
  }
  if (key.empty()) throw ToolError{"раздел HKEY_CURRENT_USER нельзя удалить целиком"};
  if (!store.DeleteKey(key)) throw ToolError{"раздел не найден: " + FullName(key)};
  return 0;
}

int Export(platform::SettingsStore& store, const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2)
    throw ToolError{"export: нужен РАЗДЕЛ и, может быть, ФАЙЛ", 2};
  std::string key = KeyArgument(args[0]);
  Spelled(store, key);  // a clear message for a missing key
  std::string text = store.ExportRegedit4(key);
  if (args.size() == 1 || args[1] == "-") {
    std::cout << text;
    std::cout.flush();
    if (!std::cout) throw ToolError{"не удалось записать в стандартный вывод"};
    return 0;
  }
  std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw ToolError{"не удалось записать файл " + args[1]};
  return 0;
}

int Import(platform::SettingsStore& store, const std::vector<std::string>& args) {
  if (args.size() != 1) throw ToolError{"import: нужен ФАЙЛ или \"-\"", 2};
  std::string text;
  std::string name = args[0] == "-" ? "стандартный ввод" : args[0];
  // A settings export is text of a few kilobytes; anything above the
  // bound is refused before it fills the memory.
  const platform::ReadStatus status = args[0] == "-" ? platform::ReadFdBounded(STDIN_FILENO, text)
                                                     : platform::ReadFileBounded(args[0], text);
  switch (status) {
    case platform::ReadStatus::Ok: break;
    case platform::ReadStatus::TooLarge:
      throw ToolError{name + ": больше " +
                      std::to_string(platform::kMaxConfigFileBytes / (1024 * 1024)) +
                      " МБ; ничего не записано"};
    case platform::ReadStatus::Missing:
    case platform::ReadStatus::Directory: throw ToolError{"не удалось открыть файл " + args[0]};
    case platform::ReadStatus::Unreadable:
      throw ToolError{"не удалось прочитать " + (args[0] == "-" ? name : "файл " + args[0])};
  }
  try {
    store.ImportRegedit4(text);
  } catch (const platform::SettingsStoreError& e) {
    throw ToolError{name + ": " + e.what() + "; ничего не записано"};
  }
  return 0;
}

int Main(std::vector<std::string> args) {
  std::string storePath;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::cout << platform::LocalUsage(kUsage);
      return 0;
    }
    if (a == "--store") {
      if (++i == args.size()) throw ToolError{"--store: нужен ФАЙЛ", 2};
      storePath = args[i];
    } else if (a.rfind("--store=", 0) == 0) {
      storePath = a.substr(8);
    } else if (a.rfind("--", 0) == 0) {
      throw ToolError{"неизвестный ключ " + a, 2};
    } else {
      break;
    }
  }
  if (i == args.size()) throw ToolError{"не указана команда", 2};
  std::string command = args[i];
  std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
  using Handler = int (*)(platform::SettingsStore&, const std::vector<std::string>&);
  const std::pair<const char*, Handler> commands[] = {
      {"query", Query}, {"set", Set}, {"delete", Delete}, {"export", Export}, {"import", Import}};
  for (const auto& [name, handler] : commands) {
    if (command != name) continue;
    platform::SettingsStore store(storePath.empty() ? platform::SettingsStore::DefaultPath()
                                                    : storePath);
    return handler(store, rest);
  }
  throw ToolError{"неизвестная команда " + command, 2};
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before Main, so a request answered here needs neither a command nor a store.
  if (platform::AnswerInfoOption(argc, argv, "vestrel-reg", HALDEN_VERSION, kUsage)) return 0;
  try {
    return Main(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const ToolError& e) {
    // ToolError does not derive from std::exception and needs its own handler. Errors of the store
    // land in the one below and exit with 1.
    std::cerr << "vestrel-reg: " << e.message << "\n";
    if (e.code == 2) std::cerr << "Справка: vestrel-reg --help\n";
    return e.code;
  } catch (const std::exception& e) {
    std::cerr << "vestrel-reg: " << e.what() << "\n";
    return 1;
  }
}
