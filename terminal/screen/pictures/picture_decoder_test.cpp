// The decoders on samples the tests write themselves, and on damaged ones.
#include <gtest/gtest.h>

#include <QBuffer>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "terminal/screen/pictures/picture_decoder.h"
#include "terminal/screen/pictures/picture_format.h"
#include "tests/qt_app.h"

namespace terminal::screen {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct QtEnvironment : ::testing::Environment {
  void SetUp() override { tests::QtApp(); }
};
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

QRgb pixel(const QImage& image, int x, int y) { return image.pixel(x, y); }

// Channels within a few steps, as lossy compression leaves them.
::testing::AssertionResult near(QRgb got, QRgb want, int tolerance = 12) {
  const int d[3] = {qRed(got) - qRed(want), qGreen(got) - qGreen(want), qBlue(got) - qBlue(want)};
  for (int v : d)
    if (std::abs(v) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "got 0x" << got << " want 0x" << want;
  return ::testing::AssertionSuccess();
}

// --- JPEG --------------------------------------------------------------------

enum class JpegKind { Grey, Rgb, Cmyk, Progressive };

// A 16 x 8 picture: left half `left`, right half blue; CMYK written as an
// Adobe file (inverted values) as Adobe programs do.
Bytes make_jpeg(JpegKind kind, QRgb left, const Bytes& app1 = {}) {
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
  c.in_color_space = kind == JpegKind::Grey ? JCS_GRAYSCALE : kind == JpegKind::Cmyk ? JCS_CMYK : JCS_RGB;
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
Bytes exif_orientation(int orientation) {
  Bytes b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
             0x12, 0x01, 3, 0, 1, 0, 0, 0, std::uint8_t(orientation), 0, 0, 0, 0, 0, 0, 0};
  return b;
}

struct JpegCase {
  const char* name;
  JpegKind kind;
  QRgb left, want_left;
};

class JpegDecoding : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegDecoding, GivesTheColoursWritten) {
  const JpegCase& c = GetParam();
  const Bytes jpeg = make_jpeg(c.kind, c.left);
  EXPECT_EQ(picture_format_of(jpeg.data(), jpeg.size()), PictureFormat::Jpeg);
  const DecodedPicture d = decode_picture(jpeg.data(), jpeg.size());
  ASSERT_FALSE(d.image.isNull()) << d.error;
  EXPECT_EQ(d.image.size(), QSize(16, 8));
  EXPECT_TRUE(near(pixel(d.image, 2, 4), c.want_left));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, JpegDecoding,
    ::testing::Values(JpegCase{"grey", JpegKind::Grey, qRgb(200, 200, 200), qRgb(200, 200, 200)},
                      JpegCase{"rgb", JpegKind::Rgb, qRgb(255, 0, 0), qRgb(255, 0, 0)},
                      JpegCase{"cmyk", JpegKind::Cmyk, qRgb(255, 0, 0), qRgb(255, 0, 0)},
                      JpegCase{"progressive", JpegKind::Progressive, qRgb(0, 160, 0), qRgb(0, 160, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JpegDecoder, AppliesTheExifOrientation) {
  // Orientation 6: the stored picture is turned a quarter clockwise to be
  // shown, so its left half comes to the top.
  const Bytes jpeg = make_jpeg(JpegKind::Rgb, qRgb(255, 0, 0), exif_orientation(6));
  const DecodedPicture d = decode_picture(jpeg.data(), jpeg.size());
  ASSERT_FALSE(d.image.isNull()) << d.error;
  EXPECT_EQ(d.image.size(), QSize(8, 16));
  EXPECT_TRUE(near(pixel(d.image, 4, 2), qRgb(255, 0, 0)));
  EXPECT_TRUE(near(pixel(d.image, 4, 13), qRgb(0, 0, 255)));
}

// The frame header's height and width.
void set_jpeg_size(Bytes& jpeg, int width, int height) {
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = std::uint8_t(height >> 8);
      jpeg[i + 6] = std::uint8_t(height);
      jpeg[i + 7] = std::uint8_t(width >> 8);
      jpeg[i + 8] = std::uint8_t(width);
      return;
    }
  FAIL() << "no frame header";
}

TEST(JpegDecoder, DamagedFilesFailWithAReason) {
  const Bytes good = make_jpeg(JpegKind::Rgb, qRgb(255, 0, 0));
  std::vector<std::pair<std::string, Bytes>> damaged;
  damaged.emplace_back("header only", Bytes(good.begin(), good.begin() + 20));
  Bytes wide = good;
  set_jpeg_size(wide, 9000, 8);
  damaged.emplace_back("wider than the limit", wide);
  Bytes big = good;
  set_jpeg_size(big, 8192, 8192);
  damaged.emplace_back("more pixels than the limit", big);
  Bytes zero = good;
  set_jpeg_size(zero, 0, 8);
  damaged.emplace_back("no width", zero);
  for (const auto& [what, bytes] : damaged) {
    const DecodedPicture d = decode_picture(bytes.data(), bytes.size());
    EXPECT_TRUE(d.image.isNull()) << what;
    EXPECT_FALSE(d.error.empty()) << what;
  }
}

TEST(JpegDecoder, ATruncatedFileKeepsItsSize) {
  const Bytes good = make_jpeg(JpegKind::Rgb, qRgb(255, 0, 0));
  // Cut halfway through the scan data.
  std::size_t scan = 0;
  for (std::size_t i = 0; i + 1 < good.size(); ++i)
    if (good[i] == 0xFF && good[i + 1] == 0xDA) scan = i;
  ASSERT_GT(scan, 0u);
  const Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(scan + 14 + (good.size() - scan - 14) / 2));
  const DecodedPicture d = decode_picture(cut.data(), cut.size());
  ASSERT_FALSE(d.image.isNull()) << d.error;
  EXPECT_EQ(d.image.size(), QSize(16, 8));
}

// --- BMP -----------------------------------------------------------------------

void put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// A BMP of w x h with the given depth, palette, compression and pixel data
// (rows bottom-up, as the format stores them).
Bytes make_bmp(int bits, int w, int h, const std::vector<QRgb>& palette, const Bytes& pixels,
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

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255);

struct BmpCase {
  const char* name;
  Bytes bmp;
  // The pixel at (0, 0) (top-left) and at (1, 1).
  QRgb top_left, second;
};

// 2 x 2 pictures: the top row red, green; the bottom row blue, blue.
std::vector<BmpCase> bmp_cases() {
  const std::vector<QRgb> pal = {kRed, kGreen, kBlue};
  return {
      {"bits1", make_bmp(1, 2, 2, {kBlue, kRed}, {0x00, 0, 0, 0, 0x80, 0, 0, 0}), kRed, kBlue},
      {"bits4", make_bmp(4, 2, 2, pal, {0x22, 0, 0, 0, 0x01, 0, 0, 0}), kRed, kBlue},
      {"bits8", make_bmp(8, 2, 2, pal, {2, 2, 0, 0, 0, 1, 0, 0}), kRed, kBlue},
      {"bits24", make_bmp(24, 2, 2, {}, {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0}), kRed, kBlue},
      {"bits32", make_bmp(32, 2, 2, {}, {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0}), kRed, kBlue},
      // RLE8: runs of two; end of line; a run of one and one; end of picture.
      {"rle8", make_bmp(8, 2, 2, pal, {2, 2, 0, 0, 1, 0, 1, 1, 0, 1}, 1), kRed, kBlue},
  };
}

class BmpDecoding : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpDecoding, GivesTheColoursWritten) {
  const BmpCase& c = GetParam();
  const DecodedPicture d = decode_picture(c.bmp.data(), c.bmp.size());
  ASSERT_FALSE(d.image.isNull()) << d.error;
  EXPECT_EQ(d.image.size(), QSize(2, 2));
  EXPECT_TRUE(near(pixel(d.image, 0, 0), c.top_left, 0));
  EXPECT_TRUE(near(pixel(d.image, 1, 1), c.second, 0));
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpDecoding, ::testing::ValuesIn(bmp_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpDecoder, RefusesTruncatedAndOversizedFiles) {
  const Bytes good = make_bmp(24, 2, 2, {}, Bytes(16, 0));
  Bytes cut(good.begin(), good.end() - 3);
  Bytes big = make_bmp(24, 9000, 9000, {}, Bytes(16, 0));
  Bytes depth = make_bmp(7, 2, 2, {}, Bytes(16, 0));
  Bytes header(good.begin(), good.begin() + 20);
  for (const Bytes* b : {&cut, &big, &depth, &header}) {
    const DecodedPicture d = decode_picture(b->data(), b->size());
    EXPECT_TRUE(d.image.isNull());
    EXPECT_FALSE(d.error.empty());
  }
}

// --- icons, PNG, GIF --------------------------------------------------------------

Bytes png_of(const QImage& image) {
  QByteArray a;
  QBuffer buffer(&a);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Bytes(a.begin(), a.end());
}

QImage solid(int w, int h, QRgb colour) {
  QImage i(w, h, QImage::Format_ARGB32);
  i.fill(colour);
  return i;
}

// An icon file of PNG entries.
Bytes make_icon(const std::vector<QImage>& entries) {
  Bytes b(6 + 16 * entries.size());
  put16(b, 2, 1);
  put16(b, 4, unsigned(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Bytes png = png_of(entries[i]);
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

TEST(QtDecoders, AnIconGivesItsLargestEntry) {
  const Bytes ico = make_icon({solid(16, 16, kRed), solid(32, 32, kGreen), solid(24, 24, kBlue)});
  EXPECT_EQ(picture_format_of(ico.data(), ico.size()), PictureFormat::Icon);
  const DecodedPicture d = decode_picture(ico.data(), ico.size());
  ASSERT_FALSE(d.image.isNull()) << d.error;
  EXPECT_EQ(d.image.size(), QSize(32, 32));
  EXPECT_TRUE(near(pixel(d.image, 5, 5), kGreen, 0));
}

TEST(QtDecoders, PngAndGif) {
  const Bytes png = png_of(solid(3, 2, kBlue));
  const DecodedPicture p = decode_picture(png.data(), png.size());
  ASSERT_FALSE(p.image.isNull()) << p.error;
  EXPECT_EQ(p.image.size(), QSize(3, 2));
  // One red pixel: a global colour table of red and black.
  const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 0,
                     0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
  const DecodedPicture g = decode_picture(gif.data(), gif.size());
  ASSERT_FALSE(g.image.isNull()) << g.error;
  EXPECT_TRUE(near(pixel(g.image, 0, 0), kRed, 0));
}

TEST(QtDecoders, UnknownAndBrokenContentFails) {
  const Bytes png = png_of(solid(3, 2, kBlue));
  const std::vector<Bytes> bad = {
      {}, {'h', 'e', 'l', 'l', 'o'}, Bytes(png.begin(), png.begin() + 30), {0, 0, 1, 0, 1, 0, 16, 16}};
  for (const Bytes& b : bad) {
    const DecodedPicture d = decode_picture(b.data(), b.size());
    EXPECT_TRUE(d.image.isNull());
    EXPECT_FALSE(d.error.empty());
  }
}

}  // namespace
}  // namespace terminal::screen

