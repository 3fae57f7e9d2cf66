// libFuzzer targets, one per decoder (chosen when built, see CMakeLists):
// any bytes must give a picture within the limits or a failure with a
// reason, never a crash, an exit or a hang.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

#include "terminal/screen/pictures/picture_decoder.h"
#include "terminal/screen/pictures/picture_limits.h"

namespace {

terminal::screen::DecodedPicture decode(const std::uint8_t* data, std::size_t size) {
#if defined(PICTURE_FUZZ_jpeg)
  return terminal::screen::decode_jpeg(data, size);
#elif defined(PICTURE_FUZZ_qt)
  // The first byte picks the reader.
  static const char* const formats[] = {"bmp", "ico", "png", "gif"};
  if (size == 0) return {};
  return terminal::screen::decode_with_qt(data + 1, size - 1, formats[data[0] % 4]);
#elif defined(PICTURE_FUZZ_wmf)
  return terminal::screen::decode_wmf(data, size);
#elif defined(PICTURE_FUZZ_emf)
  return terminal::screen::decode_emf(data, size);
#endif
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Metafile texts need fonts, and fonts an application.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const terminal::screen::DecodedPicture d = decode(data, size);
  if (d.image.isNull()) return 0;
  if (!terminal::screen::picture_size_refusal(d.image.width(), d.image.height()).empty())
    __builtin_trap();
  return 0;
}
