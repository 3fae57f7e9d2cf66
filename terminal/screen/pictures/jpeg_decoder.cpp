// JPEG through libjpeg. libjpeg reports errors by calling a function that
// must not return; ours jumps back with longjmp to the function that set
// the jump, so every function that calls into libjpeg below keeps only
// trivially destructible locals (nothing that a longjmp would skip the
// destructor of). The pixels go into an image allocated beforehand, once
// the header has shown the size to be within the limits.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <QTransform>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "terminal/screen/pictures/picture_decoder.h"
#include "terminal/screen/pictures/picture_limits.h"

namespace terminal::screen {
namespace {

// Progressive files of many scans cost time without limit; real ones have
// a dozen or so.
constexpr int kScansMax = 256;
// What libjpeg may allocate beyond the output image (coefficient buffers
// of progressive files).
constexpr long kJpegMemoryMax = 512L * 1024 * 1024;

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct JpegState {
  jpeg_decompress_struct info;
  JpegError error;
  jpeg_progress_mgr progress;
};

[[noreturn]] void on_error(j_common_ptr info) {
  JpegError* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

void on_message(j_common_ptr, int) {}  // warnings are not shown

void on_progress(j_common_ptr info) {
  j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kScansMax) {
    JpegError* e = reinterpret_cast<JpegError*>(info->err);
    std::strncpy(e->message, "слишком много проходов", sizeof e->message - 1);
    std::longjmp(e->jump, 1);
  }
}

bool create(JpegState& s) {
  s.info.err = jpeg_std_error(&s.error.manager);
  s.error.manager.error_exit = on_error;
  s.error.manager.emit_message = on_message;
  if (setjmp(s.error.jump)) return false;
  jpeg_create_decompress(&s.info);
  s.info.mem->max_memory_to_use = kJpegMemoryMax;
  s.progress.progress_monitor = on_progress;
  s.info.progress = &s.progress;
  return true;
}

// Reads the header and picks the output colours; false on a failure.
bool read_header(JpegState& s, const std::uint8_t* data, std::size_t size) {
  if (setjmp(s.error.jump)) return false;
  jpeg_mem_src(&s.info, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&s.info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&s.info, TRUE);
  const J_COLOR_SPACE in = s.info.jpeg_color_space;
  s.info.out_color_space = (in == JCS_CMYK || in == JCS_YCCK) ? JCS_CMYK : JCS_EXT_BGRX;
  return true;
}

// Decompresses into `pixels` (rows `stride` bytes apart, 32-bit BGRX as
// the image holds them); CMYK rows are converted on the way.
bool decompress(JpegState& s, std::uint8_t* pixels, std::size_t stride, std::uint8_t* cmyk_row) {
  if (setjmp(s.error.jump)) return false;
  jpeg_start_decompress(&s.info);
  const bool cmyk = s.info.out_color_space == JCS_CMYK;
  // Files written by Adobe programs store CMYK inverted (0 is full ink).
  const bool inverted = s.info.saw_Adobe_marker;
  while (s.info.output_scanline < s.info.output_height) {
    std::uint8_t* row = pixels + stride * s.info.output_scanline;
    JSAMPROW target = cmyk ? cmyk_row : row;
    jpeg_read_scanlines(&s.info, &target, 1);
    if (!cmyk) continue;
    for (JDIMENSION x = 0; x < s.info.output_width; ++x) {
      unsigned c = cmyk_row[4 * x], m = cmyk_row[4 * x + 1], y = cmyk_row[4 * x + 2],
               k = cmyk_row[4 * x + 3];
      if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
      }
      row[4 * x] = std::uint8_t(y * k / 255);
      row[4 * x + 1] = std::uint8_t(m * k / 255);
      row[4 * x + 2] = std::uint8_t(c * k / 255);
      row[4 * x + 3] = 0xFF;
    }
  }
  jpeg_finish_decompress(&s.info);
  return true;
}

std::uint16_t get16(const std::uint8_t* p, bool le) {
  return le ? p[0] | p[1] << 8 : p[0] << 8 | p[1];
}
std::uint32_t get32(const std::uint8_t* p, bool le) {
  return le ? std::uint32_t(get16(p, le)) | std::uint32_t(get16(p + 2, le)) << 16
            : std::uint32_t(get16(p, le)) << 16 | get16(p + 2, le);
}

// The EXIF orientation (1..8) of the APP1 marker, 1 when there is none.
int exif_orientation(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
    const std::uint8_t* d = m->data;
    const std::size_t n = m->data_length;
    if (m->marker != JPEG_APP0 + 1 || n < 14 || std::memcmp(d, "Exif\0\0", 6) != 0) continue;
    const std::uint8_t* tiff = d + 6;
    const std::size_t size = n - 6;
    const bool le = tiff[0] == 'I';
    if (!le && tiff[0] != 'M') return 1;
    const std::uint32_t ifd = get32(tiff + 4, le);
    if (ifd > size - 2) return 1;
    const unsigned entries = get16(tiff + ifd, le);
    for (unsigned i = 0; i < entries; ++i) {
      const std::size_t at = ifd + 2 + std::size_t(i) * 12;
      if (at + 12 > size) return 1;
      if (get16(tiff + at, le) == 0x0112) {
        const int o = get16(tiff + at + 8, le);
        return o >= 1 && o <= 8 ? o : 1;
      }
    }
  }
  return 1;
}

QImage oriented(const QImage& image, int orientation) {
  QTransform t;
  switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.mirrored(true, true);
    case 4: return image.mirrored(false, true);
    case 5: return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: return image.transformed(t.rotate(90));
    case 7: return image.transformed(QTransform().rotate(-90)).mirrored(true, false);
    case 8: return image.transformed(t.rotate(-90));
    default: return image;
  }
}

}  // namespace

DecodedPicture decode_jpeg(const std::uint8_t* data, std::size_t size) {
  JpegState s;
  std::memset(&s, 0, sizeof s);
  if (!create(s)) return picture_failure("JPEG: " + std::string(s.error.message));
  DecodedPicture result;
  if (!read_header(s, data, size)) {
    result = picture_failure("JPEG: " + std::string(s.error.message));
  } else if (std::string why = picture_size_refusal(s.info.image_width, s.info.image_height);
             !why.empty()) {
    result = picture_failure(why);
  } else {
    // Saved markers live until the decompression finishes.
    const int orientation = exif_orientation(s.info);
    QImage image(int(s.info.image_width), int(s.info.image_height), QImage::Format_RGB32);
    std::vector<std::uint8_t> cmyk(std::size_t(s.info.image_width) * 4);
    if (image.isNull())
      result = picture_failure("JPEG: нет памяти для картинки");
    else if (!decompress(s, image.bits(), std::size_t(image.bytesPerLine()), cmyk.data()))
      result = picture_failure("JPEG: " + std::string(s.error.message));
    else
      result.image = oriented(image, orientation);
  }
  jpeg_destroy_decompress(&s.info);
  return result;
}

}  // namespace terminal::screen
