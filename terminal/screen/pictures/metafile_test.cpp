// Metafiles written by the test, record by record: lines, fills and text
// must show; damaged files fail with a reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "terminal/screen/pictures/picture_decoder.h"
#include "terminal/screen/pictures/metafile_canvas.h"
#include "terminal/screen/pictures/picture_format.h"
#include "terminal/screen/pictures/picture_samples.h"
#include "tests/qt_app.h"

namespace terminal::screen {
namespace {

using namespace samples;

// --- WMF ---------------------------------------------------------------------------

// Counts the pixels of a rectangle near a colour.
int count_near(const QImage& image, const QRect& r, QRgb colour) {
  // The loops include r.right() and r.bottom(), which QRect defines as the last column and row
  // inside, so the rectangle must lie wholly within the image.
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      // The comparison binds after the additions, so a pixel adds one when its three channel
      // differences sum to less than 60. Against pure red, (230, 10, 10) differs by 45 and counts,
      // while (230, 20, 20) differs by 65 and does not.
      n += std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) +
               std::abs(qBlue(p) - qBlue(colour)) < 60;
    }
  return n;
}

TEST(WmfDecoder, DrawsFillsLinesAndText) {
  // Drawing text through Qt needs an application object, so this comes before the decoding.
  tests::QtApp();
  const std::vector<std::uint8_t> wmf = make_wmf();
  ASSERT_EQ(picture_format_of(wmf.data(), wmf.size()), PictureFormat::Wmf);
  const DecodedPicture d = decode_picture(wmf.data(), wmf.size());
  ASSERT_FALSE(d.image.isNull()) << d.error;
  // Two inches by one at 96 pixels an inch.
  EXPECT_EQ(d.image.size(), QSize(192, 96));
  const int w = d.image.width(), h = d.image.height();
  // For 192 x 96 this is a 48 x 48 square at (22, 12), and more than 921 of its 2304 pixels must
  // be near red.
  EXPECT_GT(count_near(d.image, QRect(w / 10 + 3, h / 10 + 3, w / 4, h / 2), qRgb(255, 0, 0)), w * h / 20);
  // The band covers rows 89 to 92, so a line that rounding puts a row higher or lower is still
  // counted.
  EXPECT_GT(count_near(d.image, QRect(w / 2 + 5, h * 95 / 100 - 2, w / 3, 4), qRgb(0, 0, 255)), 20);
  // A threshold instead of an exact count keeps the test free of the shapes that a particular font
  // gives its letters.
  EXPECT_GT(count_near(d.image, QRect(w / 2, h / 6, w / 2 - 1, h / 2), qRgb(0, 0, 0)), 20);
  // The corner is 4 x 4, so 16 means that no stray mark reached the empty background.
  EXPECT_TRUE(count_near(d.image, QRect(0, 0, 4, 4), qRgb(255, 255, 255)) == 16);
}

TEST(WmfDecoder, DamagedFilesFail) {
  tests::QtApp();
  const std::vector<std::uint8_t> good = make_wmf();
  std::vector<std::vector<std::uint8_t>> damaged;
  // Thirty bytes hold the 22-byte placeable header and 8 of the 18 bytes of the plain header, so
  // the file is still recognised as a WMF but has no records.
  damaged.emplace_back(good.begin(), good.begin() + 30);
  // Past both headers, at 22 + 18 = 40, lies the first record's size: a count of 16-bit words, low
  // byte first. FF 7F in its low half makes that at least 32767 words, about 64 KB.
  std::vector<std::uint8_t> long_record = good;
  long_record[22 + 18] = 0xFF;  // the first record claims more than the file
  long_record[22 + 19] = 0x7F;
  damaged.push_back(long_record);
  for (const auto& b : damaged) {
    const DecodedPicture d = decode_picture(b.data(), b.size());
    EXPECT_TRUE(d.image.isNull());
    EXPECT_FALSE(d.error.empty());
  }
}

// Damaged files the fuzzer found: one whose records cover no positive
// extent while the player gives no display size, one whose text the
// metafile's transform stretches enormously along one axis.
TEST(WmfDecoder, DamagedFilesFoundByFuzzingGiveBoundedPictures) {
  tests::QtApp();
  const std::vector<std::vector<std::uint8_t>> files = {
      {
         0xd7, 0xcd, 0xc6, 0x9a, 0x40, 0x00, 0x05, 0x63, 0x70, 0x6f, 0x70, 0x04, 0x00, 0xb1, 0x00,
         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xd2, 0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x5e, 0x00,
         0x00, 0x00, 0x04, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0b,
         0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0c, 0x02, 0x64, 0x00, 0xc8, 0x00,
         0x07, 0x00, 0x00, 0x00, 0xfc, 0x02, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04,
         0x00, 0x00, 0x00, 0x2d, 0x01, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0xfa, 0x02, 0x02, 0x00,
         0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2d, 0x01, 0x01,
         0x00, 0x07, 0x00, 0x00, 0x00, 0x1b, 0xf2, 0xa5, 0xff, 0xa5, 0xff, 0xf5, 0xff, 0x00, 0xf5,
         0x05, 0x00, 0x00, 0x00, 0x14, 0x02, 0x5f, 0x00, 0x64, 0x00, 0x05, 0x00, 0x00, 0x00, 0x13,
         0x02, 0x5f, 0x00, 0xbe, 0x00, 0x14, 0x00, 0x00, 0x00, 0xfb, 0x02, 0x14, 0x00, 0x00, 0x00,
         0x00, 0x00, 0x00, 0x00, 0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4c,
         0x69, 0x62, 0x65, 0x72, 0x61, 0x74, 0x69, 0x6f, 0x6e, 0x20, 0x53, 0x61, 0x6e, 0x73, 0x00,
         0x04, 0x00, 0x00, 0x00, 0x2d, 0x01, 0x02, 0x00, 0x08, 0x00, 0x00, 0x00, 0x21, 0x05, 0x04,
         0x00, 0xd9, 0x00, 0x07, 0x00, 0x00, 0x01, 0x00, 0x09, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00},
      {
         0xd7, 0xcd, 0xc6, 0x9a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc8, 0x00, 0x00, 0x00, 0x64,
         0x64, 0x00, 0x71, 0x00, 0x00, 0xd9, 0x57, 0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x5e, 0x00,
         0x00, 0x00, 0x04, 0x00, 0x14, 0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0b,
         0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0c, 0x02, 0x64, 0x00, 0xc8, 0x00,
         0x07, 0x00, 0x00, 0x00, 0xfc, 0x02, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04,
         0x00, 0x00, 0x00, 0x2d, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x14, 0x02, 0x5f, 0x00,
         0x64, 0x00, 0x05, 0x00, 0x00, 0x00, 0x13, 0x02, 0x5f, 0x00, 0xbe, 0x00, 0x14, 0x00, 0x00,
         0x00, 0xfb, 0x02, 0x14, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x90, 0x01, 0x00, 0x00,
         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4c, 0x69, 0x62, 0x65, 0x72, 0x61, 0x74, 0x69, 0x6f,
         0x6e, 0x20, 0x53, 0x61, 0x6e, 0x73, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2d, 0x01, 0x02, 0x00,
         0x08, 0x00, 0x00, 0x00, 0x21, 0x05, 0x04, 0x00, 0x57, 0x4d, 0x46, 0x21, 0x31, 0x00, 0x6e,
         0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}};
  for (const auto& wmf : files) {
    const DecodedPicture d = decode_picture(wmf.data(), wmf.size());
    // A refusal is an acceptable outcome for these bytes; the side limit matters once a picture
    // has been made.
    if (d.image.isNull()) continue;
    EXPECT_LE(d.image.width(), kMetafileSideMax);
    EXPECT_LE(d.image.height(), kMetafileSideMax);
  }
}

// --- EMF ---------------------------------------------------------------------------

QPoint emf_pixel(int x, int y) { return QPoint(x * 192 / 203, y * 96 / 102); }

TEST(EmfDecoder, DrawsFillsPathsClipsAndText) {
  tests::QtApp();
  const std::vector<std::uint8_t> emf = make_emf();
  // The format is checked by itself first, so a wrong signature shows up here and not as a
  // puzzling decoding failure.
  ASSERT_EQ(picture_format_of(emf.data(), emf.size()), PictureFormat::Emf);
  const DecodedPicture d = decode_picture(emf.data(), emf.size());
  ASSERT_FALSE(d.image.isNull()) << d.error;
  EXPECT_EQ(d.image.size(), QSize(192, 96));
  // Points are given in the drawing's units and scaled to pixels by emf_pixel with truncating
  // division: (50, 50) becomes 9600 / 203 = 47 and 4800 / 102 = 47.
  auto at = [&](int x, int y) { return d.image.pixel(emf_pixel(x, y)); };
  EXPECT_EQ(at(50, 50), qRgb(255, 0, 0));
  EXPECT_EQ(at(10, 50), qRgb(0, 0, 255));        // the pen on the rectangle's edge
  EXPECT_EQ(at(175, 25), qRgb(0, 255, 0));       // inside the clip
  EXPECT_EQ(at(120, 25), qRgb(255, 255, 255));   // the green rectangle outside it
  // A QRect made from two points includes both of them, so this covers columns 132 to 184 and rows
  // 87 to 91. A count is used because the exact row of a thin shape depends on rounding.
  EXPECT_GT(count_near(d.image, QRect(emf_pixel(140, 93), emf_pixel(195, 97)), qRgb(0, 0, 255)), 10);
  EXPECT_GT(count_near(d.image, QRect(emf_pixel(110, 60), emf_pixel(160, 82)), qRgb(0, 0, 0)), 20);
  EXPECT_EQ(at(2, 2), qRgb(255, 255, 255));
}

TEST(EmfDecoder, ATextOfNoCharactersDrawsNothing) {
  tests::QtApp();
  std::vector<std::uint8_t> emf = make_emf();
  // The text record's character count (after its bounds, graphics mode,
  // scales and reference point).
  std::size_t at = 108;
  while (at + 8 <= emf.size() && emf[at] != 84) at += emf[at + 4] | emf[at + 5] << 8;
  // The walk starts after the 108-byte header record and steps by the size field at offset 4 of
  // each record until it meets type 84, the text record. If there is none, it runs to the end of
  // the file, and this stops the test before it writes out of bounds.
  ASSERT_LT(at + 48, emf.size());
  // The count's offset is the sum of what precedes it: 8 bytes of type and size, 16 of bounds, 4
  // of graphics mode, 8 of scales and 8 of reference point make 44.
  std::fill(emf.begin() + std::ptrdiff_t(at + 44), emf.begin() + std::ptrdiff_t(at + 48), 0);
  const DecodedPicture d = decode_picture(emf.data(), emf.size());
  ASSERT_FALSE(d.image.isNull()) << d.error;
  // The same rectangle must hold more than 20 near-black pixels in the test of the undamaged file,
  // so zero here shows that the text alone put them there.
  EXPECT_EQ(count_near(d.image, QRect(emf_pixel(110, 60), emf_pixel(160, 82)), qRgb(0, 0, 0)), 0);
}

TEST(EmfDecoder, DamagedFilesFail) {
  tests::QtApp();
  const std::vector<std::uint8_t> good = make_emf();
  std::vector<std::vector<std::uint8_t>> damaged;
  // Sixty bytes cut the header record short but keep the signature at offset 40, so the file still
  // reaches the EMF decoder instead of failing as an unknown format.
  damaged.emplace_back(good.begin(), good.begin() + 60);
  std::vector<std::uint8_t> long_record = good;
  // EMF record sizes are in bytes, low byte first, so F0 FF claims at least 65520 bytes.
  long_record[108 + 4] = 0xF0;  // the first record claims more than the file
  long_record[108 + 5] = 0xFF;
  damaged.push_back(long_record);
  std::vector<std::uint8_t> no_frame = good;
  // Bytes 24 to 39 are the frame rectangle, which gives the picture its physical size. The end of
  // the range is exclusive, so the signature at 40 survives.
  std::fill(no_frame.begin() + 24, no_frame.begin() + 40, 0);
  damaged.push_back(no_frame);
  for (const auto& b : damaged) {
    const DecodedPicture d = decode_picture(b.data(), b.size());
    EXPECT_TRUE(d.image.isNull());
    EXPECT_FALSE(d.error.empty());
  }
}

}  // namespace
}  // namespace terminal::screen
