// Fuzz target: the page's messages, as a WebSocket message delivers them
// whole (any bytes, cut or oversized).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminal/web/browser_keys.h"
#include "terminal/web/page_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto message =
      terminal::web::DecodePageMessage(std::string_view(reinterpret_cast<const char*>(data), size));
  if (message)
    if (const auto* key = std::get_if<terminal::web::KeyMessage>(&*message))
      terminal::web::translate_browser_key(*key);
  return 0;
}
