// libFuzzer target: registry export files through the settings store's
// import. An import that fails must leave the store as it was (it is one
// transaction); one that succeeds must export to text that, imported into an
// empty store, exports to the same text again.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace {

namespace fs = std::filesystem;

struct Stores {
  std::string dir;
  std::unique_ptr<platform::SettingsStore> first, second;
};

Stores& TheStores() {
  static Stores s;
  return s;
}

void Clear(platform::SettingsStore& store) {
  for (const std::string& key : store.ListSubkeys("")) store.DeleteKey(key);
  for (const std::string& name : store.ListValues("")) store.DeleteValue("", name);
}

// The whole store as export text, its root's values included.
std::string ExportAll(const platform::SettingsStore& store) {
  try {
    return store.ExportRegedit4("");
  } catch (const platform::SettingsStoreError&) {
    std::string all;
    for (const std::string& key : store.ListSubkeys("")) all += store.ExportRegedit4(key);
    return all;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Stores& s = TheStores();
  std::string pattern = fs::temp_directory_path().string() + "/regedit-fuzz-XXXXXX";
  if (!::mkdtemp(pattern.data())) abort();
  s.dir = pattern;
  s.first = std::make_unique<platform::SettingsStore>(s.dir + "/first.sqlite");
  s.second = std::make_unique<platform::SettingsStore>(s.dir + "/second.sqlite");
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(TheStores().dir, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Stores& s = TheStores();
  Clear(*s.first);
  Clear(*s.second);
  s.first->WriteValue("Software\\Vestrel\\Kept", "Value", "before the import");
  const std::string before = ExportAll(*s.first);
  try {
    s.first->ImportRegedit4(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const platform::SettingsStoreError&) {
    if (ExportAll(*s.first) != before) __builtin_trap();
    return 0;
  }
  const std::string exported = ExportAll(*s.first);
  try {
    s.second->ImportRegedit4(exported);
  } catch (const platform::SettingsStoreError&) {
    __builtin_trap();  // an export that does not import
  }
  if (ExportAll(*s.second) != exported) __builtin_trap();
  return 0;
}
