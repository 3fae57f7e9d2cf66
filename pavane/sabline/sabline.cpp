// libsabline.so: the printer-selection unit built as a library. It carries
// the form description of the older printer-selection dialog TPrnForm and
// the unit's texts as resources, and exports only what the unit exported:
// the variable that would hold the form (always null: nothing creates it)
// and the unit's start and stop entry points, which construct and destroy
// the unit's two global strings.
#include <new>
#include <string>

namespace {

// The unit's two global strings, empty, alive between start and stop.
struct UnitStrings {
  std::string first;
  std::string second;
};
alignas(UnitStrings) unsigned char unitStorage[sizeof(UnitStrings)];
bool unitStarted = false;

}  // namespace

// The linker would take '@' for a symbol version, so the entry points are
// linked as "_Pavane_C4_4"/"_Pavane_C4_5" and renamed after the link
// (rename_exports.cpp).
extern "C" {
__attribute__((visibility("default"))) void* sabline_prn_form __asm__("_PrnForm") = nullptr;
__attribute__((visibility("default"))) void sabline_unit_start() __asm__("_Pavane_C4_4");
__attribute__((visibility("default"))) void sabline_unit_stop() __asm__("_Pavane_C4_5");
}

// Start and stop may come in any order and more than once: a second start
// keeps the strings, a stop without a start does nothing.
void sabline_unit_start() {
  if (unitStarted) return;
  new (unitStorage) UnitStrings();
  unitStarted = true;
}

void sabline_unit_stop() {
  if (!unitStarted) return;
  std::launder(reinterpret_cast<UnitStrings*>(unitStorage))->~UnitStrings();
  unitStarted = false;
}
