// Pictures written from scratch for the decoder tests and the fuzzers'
// seeds: JPEG (grey, RGB, Adobe CMYK, progressive, EXIF), BMP of every
// depth and RLE, icons of PNG entries, WMF and EMF with fills, lines,
// curves, clips and text.
#pragma once

#include <QBuffer>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace terminal::screen::samples {

using Bytes = std::vector<std::uint8_t>;

// Little-endian record writer.
struct Writer {
  std::vector<std::uint8_t> b;
  Writer& u16(unsigned v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
    return *this;
  }
  Writer& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Writer& bytes(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  void set32(std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); }
};

enum class JpegKind { Grey, Rgb, Cmyk, Progressive };

// A 16 x 8 picture: left half `left`, right half blue; CMYK written as an
// Adobe file (inverted values) as Adobe programs do.
inline Bytes make_jpeg(JpegKind kind, QRgb left, const Bytes& app1 = {}) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = 16;
  c.image_height = 8;
  c.input_components = kind == JpegKind::Grey ? 1 : kind == JpegKind::Cmyk ? 4 : 3;
  c.in_color_space = kind == JpegKind::Grey   ? JCS_GRAYSCALE
                     : kind == JpegKind::Cmyk ? JCS_CMYK
                                              : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (kind == JpegKind::Progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  if (!app1.empty()) jpeg_write_marker(&c, JPEG_APP0 + 1, app1.data(), unsigned(app1.size()));
  std::vector<JSAMPLE> row(16 * 4);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const QRgb p = x < 8 ? left : qRgb(0, 0, 255);
      JSAMPLE* s = &row[std::size_t(x) * c.input_components];
      if (kind == JpegKind::Grey) {
        s[0] = JSAMPLE(qGray(p));
      } else if (kind == JpegKind::Cmyk) {
        // Inverted CMYK without black: 255 - ink, ink = 255 - colour.
        s[0] = JSAMPLE(qRed(p));
        s[1] = JSAMPLE(qGreen(p));
        s[2] = JSAMPLE(qBlue(p));
        s[3] = 255;
      } else {
        s[0] = JSAMPLE(qRed(p));
        s[1] = JSAMPLE(qGreen(p));
        s[2] = JSAMPLE(qBlue(p));
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  Bytes bytes(out, out + size);
  std::free(out);
  jpeg_destroy_compress(&c);
  return bytes;
}

// An EXIF block holding only the orientation.
inline Bytes exif_orientation(int orientation) {
  Bytes b = {'E', 'x',  'i',  'f', 0,
             0,   'I',  'I',  42,  0,
             8,   0,    0,    0,   1,
             0,   0x12, 0x01, 3,   0,
             1,   0,    0,    0,   std::uint8_t(orientation),
             0,   0,    0,    0,   0,
             0,   0};
  return b;
}

inline void put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// A BMP of w x h with the given depth, palette, compression and pixel data
// (rows bottom-up, as the format stores them).
inline Bytes make_bmp(int bits, int w, int h, const std::vector<QRgb>& palette, const Bytes& pixels,
                      unsigned compression = 0) {
  const std::size_t offset = 14 + 40 + palette.size() * 4;
  Bytes b(offset);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, std::uint32_t(offset + pixels.size()));
  put32(b, 10, std::uint32_t(offset));
  put32(b, 14, 40);
  put32(b, 18, std::uint32_t(w));
  put32(b, 22, std::uint32_t(h));
  put16(b, 26, 1);
  put16(b, 28, unsigned(bits));
  put32(b, 30, compression);
  put32(b, 34, std::uint32_t(pixels.size()));
  put32(b, 46, std::uint32_t(palette.size()));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    b[54 + 4 * i] = std::uint8_t(qBlue(palette[i]));
    b[54 + 4 * i + 1] = std::uint8_t(qGreen(palette[i]));
    b[54 + 4 * i + 2] = std::uint8_t(qRed(palette[i]));
  }
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// The file image of a picture in a format that Qt writes.
inline Bytes file_of(const QImage& image, const char* format) {
  QByteArray a;
  QBuffer buffer(&a);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return Bytes(a.begin(), a.end());
}

inline QImage solid(int w, int h, QRgb colour) {
  QImage i(w, h, QImage::Format_ARGB32);
  i.fill(colour);
  return i;
}

// An icon file of PNG entries.
inline Bytes make_icon(const std::vector<QImage>& entries) {
  Bytes b(6 + 16 * entries.size());
  put16(b, 2, 1);
  put16(b, 4, unsigned(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Bytes png = file_of(entries[i], "PNG");
    const std::size_t e = 6 + 16 * i;
    b[e] = std::uint8_t(entries[i].width());
    b[e + 1] = std::uint8_t(entries[i].height());
    put16(b, e + 4, 1);
    put16(b, e + 6, 32);
    put32(b, e + 8, std::uint32_t(png.size()));
    put32(b, e + 12, std::uint32_t(b.size()));
    b.insert(b.end(), png.begin(), png.end());
  }
  return b;
}

// A record: size in words, function, parameters.
inline void wmf_record(Writer& w, unsigned function, const std::vector<unsigned>& words) {
  w.u32(std::uint32_t(3 + words.size())).u16(function);
  for (unsigned v : words) w.u16(v);
}

// 200 x 100 logical units, one inch = 100 units (placeable header): a red
// filled rectangle on the left, a blue line, black text on the right.
inline std::vector<std::uint8_t> make_wmf(bool with_end = true) {
  Writer w;
  w.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(200).u16(100).u16(100).u32(0);
  unsigned sum = 0;
  for (std::size_t i = 0; i < 20; i += 2) sum ^= unsigned(w.b[i] | w.b[i + 1] << 8);
  w.u16(sum);
  w.u16(1).u16(9).u16(0x300).u32(0).u16(4).u32(0).u16(0);  // META header (size patched below)
  wmf_record(w, 0x020B, {0, 0});                           // window origin (y, x)
  wmf_record(w, 0x020C, {100, 200});                       // window extent (y, x)
  wmf_record(w, 0x02FC, {0, 0x00FF, 0x0000, 0});  // solid red brush: style, colour (2 words), hatch
  wmf_record(w, 0x012D, {0});
  wmf_record(w, 0x02FA, {0, 4, 0, 0x0000, 0x00FF});  // blue pen, width 4
  wmf_record(w, 0x012D, {1});
  wmf_record(w, 0x041B, {90, 90, 10, 10});  // rectangle: bottom, right, top, left
  wmf_record(w, 0x0214, {95, 100});         // move to (y, x)
  wmf_record(w, 0x0213, {95, 190});         // line to
  // A font 20 units high, face "Liberation Sans".
  std::vector<unsigned> font = {20, 0, 0, 0, 400, 0, 0, 0, 0};
  const std::string face("Liberation Sans\0", 16);
  for (std::size_t i = 0; i < face.size(); i += 2)
    font.push_back(unsigned(face[i] | face[i + 1] << 8));
  wmf_record(w, 0x02FB, font);
  wmf_record(w, 0x012D, {2});
  wmf_record(w, 0x0521,
             {4, 'W' | 'M' << 8, 'F' | '!' << 8, 50, 110});  // text out: length, text, y, x
  if (with_end) wmf_record(w, 0x0000, {});
  w.set32(22 + 6, std::uint32_t((w.b.size() - 22) / 2));
  w.set32(22 + 12, 20);  // the longest record, in words
  return w.b;
}

inline void emf_record(Writer& w, std::uint32_t type, const std::vector<std::uint32_t>& words) {
  w.u32(type).u32(std::uint32_t(8 + 4 * words.size()));
  for (std::uint32_t v : words) w.u32(v);
}

// A reference device of 4 pixels a millimetre, a frame of 2 x 1 inches
// (203 x 102 logical units in the text mapping mode): a red rectangle with
// a blue pen on the left, a blue Bézier stroke, a green rectangle clipped
// to a small box on the right, black text.
inline std::vector<std::uint8_t> make_emf() {
  Writer w;
  w.u32(1).u32(108);                            // header record, 108 bytes
  w.u32(0).u32(0).u32(203).u32(102);            // bounds (device)
  w.u32(0).u32(0).u32(5080).u32(2540);          // frame (0.01 mm)
  w.u32(0x464D4520).u32(0x10000).u32(0);        // signature, version, bytes (patched)
  w.u32(0).u16(8).u16(0).u32(0).u32(0).u32(0);  // records, handles, reserved, description, palette
  w.u32(1000).u32(1000).u32(250).u32(250);      // device pixels and millimetres
  w.u32(0).u32(0).u32(0).u32(250000).u32(250000);  // pixel format, OpenGL, micrometres
  emf_record(w, 39, {1, 0, 0x000000FF, 0});        // red brush
  emf_record(w, 37, {1});
  emf_record(w, 38, {2, 0, 4, 0, 0x00FF0000});  // blue pen, 4 wide
  emf_record(w, 37, {2});
  emf_record(w, 43, {10, 10, 90, 90});  // rectangle
  emf_record(w, 59, {});                // a path: a Bézier curve
  emf_record(w, 27, {100, 95});
  emf_record(w, 88, {0, 0, 0, 0, 3, 130 | 95u << 16, 160 | 95u << 16, 200 | 95u << 16});
  emf_record(w, 60, {});
  emf_record(w, 64, {0, 0, 0, 0});
  emf_record(w, 33, {});  // save; clip; green; restore
  emf_record(w, 30, {150, 10, 200, 40});
  emf_record(w, 39, {3, 0, 0x0000FF00, 0});
  emf_record(w, 37, {3});
  emf_record(w, 37, {0x80000008});  // the null pen
  emf_record(w, 43, {100, 0, 203, 50});
  emf_record(w, 34, {0xFFFFFFFF});
  // A font 20 units high.
  std::vector<std::uint32_t> font = {4, std::uint32_t(-20), 0, 0, 0, 400, 0, 0};
  const std::u16string face = u"Liberation Sans";
  std::vector<std::uint16_t> name(32, 0);
  std::copy(face.begin(), face.end(), name.begin());
  for (int i = 0; i < 32; i += 2) font.push_back(name[i] | std::uint32_t(name[i + 1]) << 16);
  emf_record(w, 82, font);
  emf_record(w, 37, {4});
  emf_record(w, 24, {0});   // black text
  emf_record(w, 18, {1});   // transparent background
  emf_record(w, 22, {24});  // at the baseline
  emf_record(w, 84,
             {0, 0, 0, 0, 1, 0, 0, 110, 80, 3, 60, 0x100, 68, 'E' | 'M' << 16, 'F', 10, 10, 10});
  emf_record(w, 14, {0, 16, 20});
  w.set32(48, std::uint32_t(w.b.size()));
  return w.b;
}

}  // namespace terminal::screen::samples
