// Writes the fuzzers' first inputs into a folder: one sample per decoder
// kind, in folders jpeg/, qt/, wmf/ and emf/ (the qt target's inputs start
// with the byte that picks its reader).
#include <QGuiApplication>
#include <fstream>
#include <string>

#include "terminal/screen/pictures/picture_samples.h"

namespace {

using namespace terminal::screen::samples;

void write(const std::string& path, const Bytes& bytes, int lead = -1) {
  std::ofstream out(path, std::ios::binary);
  if (lead >= 0) out.put(char(lead));
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::string dir = argv[1];
  write(dir + "/jpeg/rgb", make_jpeg(JpegKind::Rgb, qRgb(255, 0, 0), exif_orientation(6)));
  write(dir + "/jpeg/cmyk", make_jpeg(JpegKind::Cmyk, qRgb(0, 255, 0)));
  write(dir + "/jpeg/progressive", make_jpeg(JpegKind::Progressive, qRgb(0, 0, 255)));
  write(dir + "/qt/bmp8",
        make_bmp(8, 2, 2, {qRgb(255, 0, 0), qRgb(0, 0, 255)}, {1, 1, 0, 0, 0, 1, 0, 0}), 0);
  write(dir + "/qt/rle8", make_bmp(8, 2, 2, {qRgb(255, 0, 0)}, {2, 0, 0, 0, 2, 0, 0, 1}, 1), 0);
  write(dir + "/qt/ico", make_icon({solid(4, 4, qRgb(1, 2, 3)), solid(8, 8, qRgb(4, 5, 6))}), 1);
  write(dir + "/qt/png", file_of(solid(3, 3, qRgb(9, 9, 9)), "PNG"), 2);
  write(dir + "/qt/gif",
        {'G', 'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255,  0,    0, 0,   0,
         0,   0x2C, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 0x01, 0, 0x3B},
        3);
  write(dir + "/wmf/drawing", make_wmf());
  write(dir + "/emf/drawing", make_emf());
  return 0;
}
