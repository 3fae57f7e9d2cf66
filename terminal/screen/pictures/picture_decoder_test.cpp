// The decoders on samples the tests write themselves, and on damaged ones.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "terminal/screen/pictures/picture_decoder.h"
#include "terminal/screen/pictures/picture_format.h"
#include "terminal/screen/pictures/picture_samples.h"
#include "tests/qt_app.h"

namespace terminal::screen {
namespace {

using namespace samples;

using Bytes = std::vector<std::uint8_t>;

struct QtEnvironment : ::testing::Environment {
  void SetUp() override { tests::QtApp(); }
};
// Registered while statics are initialised, since GoogleTest wants its environments before the
// tests run. GoogleTest owns the object and deletes it; the variable exists only to make the call
// happen.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

QRgb pixel(const QImage& image, int x, int y) { return image.pixel(x, y); }

// Channels within a few steps, as lossy compression leaves them.
::testing::AssertionResult near(QRgb got, QRgb want, int tolerance = 12) {
  // The differences are signed, so a channel may be off in either direction. Alpha is not
  // compared.
  const int d[3] = {qRed(got) - qRed(want), qGreen(got) - qGreen(want), qBlue(got) - qBlue(want)};
  for (int v : d)
    if (std::abs(v) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "got 0x" << got << " want 0x" << want;
  return ::testing::AssertionSuccess();
}

// --- JPEG --------------------------------------------------------------------

struct JpegCase {
  const char* name;
  JpegKind kind;
  // The colour given to make_jpeg for the left half, and the one the decoded picture must show
  // there.
  QRgb left, want_left;
};

class JpegDecoding : public ::testing::TestWithParam<JpegCase> {};

// The samples are 16 x 8 with the colour change in the middle, so the pixel at (2, 4) lies well
// inside the left half, where compression does not mix in the other colour.
TEST_P(JpegDecoding, GivesTheColoursWritten) {
  const JpegCase& c = GetParam();
  const Bytes jpeg = make_jpeg(c.kind, c.left);
  // Checked apart from the decoding, so that a sample taken for another format shows up as such
  // and not as a decoder's failure.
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
                      JpegCase{"progressive", JpegKind::Progressive, qRgb(0, 160, 0),
                               qRgb(0, 160, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JpegDecoder, AppliesTheExifOrientation) {
  // Orientation 6: the stored picture is turned a quarter clockwise to be
  // shown, so its left half comes to the top.
  const Bytes jpeg = make_jpeg(JpegKind::Rgb, qRgb(255, 0, 0), exif_orientation(6));
  const DecodedPicture d = decode_picture(jpeg.data(), jpeg.size());
  ASSERT_FALSE(d.image.isNull()) << d.error;
  // A quarter turn either way gives 8 x 16, so the size alone proves little. Red at the top and
  // blue at the bottom tell orientation 6 from 8, which would put the red half at the bottom.
  EXPECT_EQ(d.image.size(), QSize(8, 16));
  EXPECT_TRUE(near(pixel(d.image, 4, 2), qRgb(255, 0, 0)));
  EXPECT_TRUE(near(pixel(d.image, 4, 13), qRgb(0, 0, 255)));
}

// The frame header's height and width.
void set_jpeg_size(Bytes& jpeg, int width, int height) {
  // Looks for the first baseline (C0) or progressive (C2) frame header. After the two marker bytes
  // come two of length and one of precision, then height and width, high byte first: 9000 is
  // written as 0x23, 0x28. The bound keeps i + 8 inside the file.
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = std::uint8_t(height >> 8);
      jpeg[i + 6] = std::uint8_t(height);
      jpeg[i + 7] = std::uint8_t(width >> 8);
      jpeg[i + 8] = std::uint8_t(width);
      return;
    }
  // FAIL returns from the function it stands in, which must therefore return void. The calling
  // test goes on with its bytes unchanged.
  FAIL() << "no frame header";
}

TEST(JpegDecoder, DamagedFilesFailWithAReason) {
  const Bytes good = make_jpeg(JpegKind::Rgb, qRgb(255, 0, 0));
  std::vector<std::pair<std::string, Bytes>> damaged;
  damaged.emplace_back("header only", Bytes(good.begin(), good.begin() + 20));
  Bytes wide = good;
  // 9000 breaks the limit of 8192 for one side, although the picture is only 8 rows high.
  set_jpeg_size(wide, 9000, 8);
  damaged.emplace_back("wider than the limit", wide);
  Bytes big = good;
  // Both sides are just within their limit, but 8192 x 8192 x 4 bytes make 256 MB, so only the
  // limit on the bytes can refuse this one.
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

// libjpeg treats the early end of the data as a warning, which the decoder's on_message drops, and
// fills in the rest. The result is a picture of full size; the colours of the missing part are not
// tested.
TEST(JpegDecoder, ATruncatedFileKeepsItsSize) {
  const Bytes good = make_jpeg(JpegKind::Rgb, qRgb(255, 0, 0));
  // Cut halfway through the scan data.
  std::size_t scan = 0;
  // The last match wins. Inside the scan data a 0xFF byte is followed by a stuffed 0 or a restart
  // marker, so the pair FF DA cannot turn up there by chance.
  for (std::size_t i = 0; i + 1 < good.size(); ++i)
    if (good[i] == 0xFF && good[i + 1] == 0xDA) scan = i;
  ASSERT_GT(scan, 0u);
  // A scan header for three components takes 14 bytes: 2 of marker, 2 of length, 1 for the count,
  // 6 for the components and 3 of parameters. The cut keeps it whole and halves what follows.
  const Bytes cut(good.begin(),
                  good.begin() + std::ptrdiff_t(scan + 14 + (good.size() - scan - 14) / 2));
  const DecodedPicture d = decode_picture(cut.data(), cut.size());
  ASSERT_FALSE(d.image.isNull()) << d.error;
  EXPECT_EQ(d.image.size(), QSize(16, 8));
}

// --- BMP -----------------------------------------------------------------------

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
  // BMP rows are stored from the bottom up and padded to four bytes, so the first bytes of each
  // sample are the bottom row. In bits4, 0x22 is index 2 twice (blue, blue) and 0x01 is indices 0
  // and 1 (red, green). The deeper samples store blue first, so 255, 0, 0 is blue.
  return {
      {"bits1", make_bmp(1, 2, 2, {kBlue, kRed}, {0x00, 0, 0, 0, 0x80, 0, 0, 0}), kRed, kBlue},
      {"bits4", make_bmp(4, 2, 2, pal, {0x22, 0, 0, 0, 0x01, 0, 0, 0}), kRed, kBlue},
      {"bits8", make_bmp(8, 2, 2, pal, {2, 2, 0, 0, 0, 1, 0, 0}), kRed, kBlue},
      {"bits24", make_bmp(24, 2, 2, {}, {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0}),
       kRed, kBlue},
      {"bits32", make_bmp(32, 2, 2, {}, {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0}),
       kRed, kBlue},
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
  // BMP loses nothing, so the tolerance is 0. Red at the top left and blue below also catch a
  // picture decoded upside down.
  EXPECT_TRUE(near(pixel(d.image, 0, 0), c.top_left, 0));
  EXPECT_TRUE(near(pixel(d.image, 1, 1), c.second, 0));
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpDecoding, ::testing::ValuesIn(bmp_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpDecoder, RefusesTruncatedAndOversizedFiles) {
  const Bytes good = make_bmp(24, 2, 2, {}, Bytes(16, 0));
  // A 24-bit row of two pixels has only two bytes of padding, so a cut of three reaches into the
  // last pixel.
  Bytes cut(good.begin(), good.end() - 3);
  Bytes big = make_bmp(24, 9000, 9000, {}, Bytes(16, 0));
  // 7 is not a bit depth that BMP knows.
  Bytes depth = make_bmp(7, 2, 2, {}, Bytes(16, 0));
  // The file header takes 14 bytes, so 20 end inside the information header.
  Bytes header(good.begin(), good.begin() + 20);
  for (const Bytes* b : {&cut, &big, &depth, &header}) {
    const DecodedPicture d = decode_picture(b->data(), b->size());
    EXPECT_TRUE(d.image.isNull());
    EXPECT_FALSE(d.error.empty());
  }
}

// --- icons, PNG, GIF --------------------------------------------------------------

TEST(QtDecoders, AnIconOrCursorGivesItsLargestEntry) {
  for (std::uint8_t type : {1, 2}) {  // icon, cursor
    SCOPED_TRACE(int(type));
    // The largest entry stands in the middle, so a decoder that takes the first or the last one
    // fails.
    Bytes ico = make_icon({solid(16, 16, kRed), solid(32, 32, kGreen), solid(24, 24, kBlue)});
    // The type word at offset 2 is what tells a cursor from an icon.
    ico[2] = type;
    EXPECT_EQ(picture_format_of(ico.data(), ico.size()), PictureFormat::Icon);
    const DecodedPicture d = decode_picture(ico.data(), ico.size());
    ASSERT_FALSE(d.image.isNull()) << d.error;
    EXPECT_EQ(d.image.size(), QSize(32, 32));
    EXPECT_TRUE(near(pixel(d.image, 5, 5), kGreen, 0));
  }
}

TEST(QtDecoders, PngAndGif) {
  const Bytes png = file_of(solid(3, 2, kBlue), "PNG");
  const DecodedPicture p = decode_picture(png.data(), png.size());
  ASSERT_FALSE(p.image.isNull()) << p.error;
  EXPECT_EQ(p.image.size(), QSize(3, 2));
  // One red pixel: a global colour table of red and black.
  const Bytes gif = {'G', 'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255,  0,    0, 0,   0,
                     0,   0x2C, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 0x01, 0, 0x3B};
  const DecodedPicture g = decode_picture(gif.data(), gif.size());
  ASSERT_FALSE(g.image.isNull()) << g.error;
  EXPECT_TRUE(near(pixel(g.image, 0, 0), kRed, 0));
}

TEST(QtDecoders, SizesBeyondTheLimitsAreRefusedBeforeDecoding) {
  // A GIF whose logical screen is 64256 pixels wide.
  const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0, 0xFB, 1,    0, 0x80, 0,
                     0,   255, 0,   0,   0,   0,   0, 0x2C, 0,    0, 0,    0,
                     1,   0,   1,   0,   0,   2,   2, 0x44, 0x01, 0, 0x3B};
  // An icon whose small directory entry holds a PNG of 9000 x 9000.
  Bytes ico = make_icon({solid(4, 4, kRed)});
  // The directory entry follows the 6-byte header, and its last field, at offset 18, is where the
  // entry's data starts. The low 16 bits are enough for so small a file.
  const std::size_t png = ico[18] | ico[19] << 8;
  for (int i = 0; i < 2; ++i) {
    // In a PNG the width is at offset 16 and the height at 20, after the signature and the length
    // and type of the first chunk. Both are stored high byte first: 0x2328 is 9000.
    ico[png + 16 + 4 * i] = 0;
    ico[png + 17 + 4 * i] = 0;
    ico[png + 18 + 4 * i] = 0x23;
    ico[png + 19 + 4 * i] = 0x28;
  }
  for (const Bytes* b : std::vector<const Bytes*>{&gif, &ico}) {
    const DecodedPicture d = decode_picture(b->data(), b->size());
    EXPECT_TRUE(d.image.isNull());
    // The text must be that of picture_size_refusal; a reader's own complaint about broken data
    // would not prove that the limit was applied.
    EXPECT_NE(d.error.find("больше предела"), std::string::npos) << d.error;
  }
}

TEST(QtDecoders, UnknownAndBrokenContentFails) {
  const Bytes png = file_of(solid(3, 2, kBlue), "PNG");
  // In order: no bytes at all; no known signature; a PNG cut inside the checksum of its first
  // chunk; and an icon that passes picture_format_of with one entry but ends two bytes into that
  // entry.
  const std::vector<Bytes> bad = {{},
                                  {'h', 'e', 'l', 'l', 'o'},
                                  Bytes(png.begin(), png.begin() + 30),
                                  {0, 0, 1, 0, 1, 0, 16, 16}};
  for (const Bytes& b : bad) {
    const DecodedPicture d = decode_picture(b.data(), b.size());
    EXPECT_TRUE(d.image.isNull());
    EXPECT_FALSE(d.error.empty());
  }
}

}  // namespace
}  // namespace terminal::screen
