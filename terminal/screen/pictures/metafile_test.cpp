// Metafiles written by the test, record by record: lines, fills and text
// must show; damaged files fail with a reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "terminal/screen/pictures/picture_decoder.h"
#include "terminal/screen/pictures/picture_format.h"
#include "tests/qt_app.h"

namespace terminal::screen {
namespace {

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

// --- WMF ---------------------------------------------------------------------------

// A record: size in words, function, parameters.
void wmf_record(Writer& w, unsigned function, const std::vector<unsigned>& words) {
  w.u32(std::uint32_t(3 + words.size())).u16(function);
  for (unsigned v : words) w.u16(v);
}

// 200 x 100 logical units, one inch = 100 units (placeable header): a red
// filled rectangle on the left, a blue line, black text on the right.
std::vector<std::uint8_t> make_wmf(bool with_end = true) {
  Writer w;
  w.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(200).u16(100).u16(100).u32(0);
  unsigned sum = 0;
  for (std::size_t i = 0; i < 20; i += 2) sum ^= unsigned(w.b[i] | w.b[i + 1] << 8);
  w.u16(sum);
  w.u16(1).u16(9).u16(0x300).u32(0).u16(4).u32(0).u16(0);  // META header (size patched below)
  wmf_record(w, 0x020B, {0, 0});      // window origin (y, x)
  wmf_record(w, 0x020C, {100, 200});  // window extent (y, x)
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
  for (std::size_t i = 0; i < face.size(); i += 2) font.push_back(unsigned(face[i] | face[i + 1] << 8));
  wmf_record(w, 0x02FB, font);
  wmf_record(w, 0x012D, {2});
  wmf_record(w, 0x0521, {4, 'W' | 'M' << 8, 'F' | '!' << 8, 50, 110});  // text out: length, text, y, x
  if (with_end) wmf_record(w, 0x0000, {});
  w.set32(22 + 6, std::uint32_t((w.b.size() - 22) / 2));
  w.set32(22 + 12, 20);  // the longest record, in words
  return w.b;
}

// Counts the pixels of a rectangle near a colour.
int count_near(const QImage& image, const QRect& r, QRgb colour) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      n += std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) +
               std::abs(qBlue(p) - qBlue(colour)) < 60;
    }
  return n;
}

TEST(WmfDecoder, DrawsFillsLinesAndText) {
  tests::QtApp();
  const std::vector<std::uint8_t> wmf = make_wmf();
  ASSERT_EQ(picture_format_of(wmf.data(), wmf.size()), PictureFormat::Wmf);
  const DecodedPicture d = decode_picture(wmf.data(), wmf.size());
  ASSERT_FALSE(d.image.isNull()) << d.error;
  // Two inches by one at 96 pixels an inch.
  EXPECT_EQ(d.image.size(), QSize(192, 96));
  const int w = d.image.width(), h = d.image.height();
  EXPECT_GT(count_near(d.image, QRect(w / 10 + 3, h / 10 + 3, w / 4, h / 2), qRgb(255, 0, 0)), w * h / 20);
  EXPECT_GT(count_near(d.image, QRect(w / 2 + 5, h * 95 / 100 - 2, w / 3, 4), qRgb(0, 0, 255)), 20);
  EXPECT_GT(count_near(d.image, QRect(w / 2, h / 6, w / 2 - 1, h / 2), qRgb(0, 0, 0)), 20);
  EXPECT_TRUE(count_near(d.image, QRect(0, 0, 4, 4), qRgb(255, 255, 255)) == 16);
}

TEST(WmfDecoder, DamagedFilesFail) {
  tests::QtApp();
  const std::vector<std::uint8_t> good = make_wmf();
  std::vector<std::vector<std::uint8_t>> damaged;
  damaged.emplace_back(good.begin(), good.begin() + 30);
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

// --- EMF ---------------------------------------------------------------------------

void emf_record(Writer& w, std::uint32_t type, const std::vector<std::uint32_t>& words) {
  w.u32(type).u32(std::uint32_t(8 + 4 * words.size()));
  for (std::uint32_t v : words) w.u32(v);
}

// A reference device of 4 pixels a millimetre, a frame of 2 x 1 inches
// (203 x 102 logical units in the text mapping mode): a red rectangle with
// a blue pen on the left, a blue Bézier stroke, a green rectangle clipped
// to a small box on the right, black text.
std::vector<std::uint8_t> make_emf() {
  Writer w;
  w.u32(1).u32(108);                       // header record, 108 bytes
  w.u32(0).u32(0).u32(203).u32(102);       // bounds (device)
  w.u32(0).u32(0).u32(5080).u32(2540);     // frame (0.01 mm)
  w.u32(0x464D4520).u32(0x10000).u32(0);   // signature, version, bytes (patched)
  w.u32(0).u16(8).u16(0).u32(0).u32(0).u32(0);  // records, handles, reserved, description, palette
  w.u32(1000).u32(1000).u32(250).u32(250);  // device pixels and millimetres
  w.u32(0).u32(0).u32(0).u32(250000).u32(250000);  // pixel format, OpenGL, micrometres
  emf_record(w, 39, {1, 0, 0x000000FF, 0});         // red brush
  emf_record(w, 37, {1});
  emf_record(w, 38, {2, 0, 4, 0, 0x00FF0000});      // blue pen, 4 wide
  emf_record(w, 37, {2});
  emf_record(w, 43, {10, 10, 90, 90});               // rectangle
  emf_record(w, 59, {});                             // a path: a Bézier curve
  emf_record(w, 27, {100, 95});
  emf_record(w, 88, {0, 0, 0, 0, 3, 130 | 95u << 16, 160 | 95u << 16, 200 | 95u << 16});
  emf_record(w, 60, {});
  emf_record(w, 64, {0, 0, 0, 0});
  emf_record(w, 33, {});                             // save; clip; green; restore
  emf_record(w, 30, {150, 10, 200, 40});
  emf_record(w, 39, {3, 0, 0x0000FF00, 0});
  emf_record(w, 37, {3});
  emf_record(w, 37, {0x80000008});                   // the null pen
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
  emf_record(w, 84, {0, 0, 0, 0, 1, 0, 0, 110, 80, 3, 60, 0x100, 68, 'E' | 'M' << 16, 'F', 10, 10, 10});
  emf_record(w, 14, {0, 16, 20});
  w.set32(48, std::uint32_t(w.b.size()));
  return w.b;
}

QPoint emf_pixel(int x, int y) { return QPoint(x * 192 / 203, y * 96 / 102); }

TEST(EmfDecoder, DrawsFillsPathsClipsAndText) {
  tests::QtApp();
  const std::vector<std::uint8_t> emf = make_emf();
  ASSERT_EQ(picture_format_of(emf.data(), emf.size()), PictureFormat::Emf);
  const DecodedPicture d = decode_picture(emf.data(), emf.size());
  ASSERT_FALSE(d.image.isNull()) << d.error;
  EXPECT_EQ(d.image.size(), QSize(192, 96));
  auto at = [&](int x, int y) { return d.image.pixel(emf_pixel(x, y)); };
  EXPECT_EQ(at(50, 50), qRgb(255, 0, 0));
  EXPECT_EQ(at(10, 50), qRgb(0, 0, 255));        // the pen on the rectangle's edge
  EXPECT_EQ(at(175, 25), qRgb(0, 255, 0));       // inside the clip
  EXPECT_EQ(at(120, 25), qRgb(255, 255, 255));   // the green rectangle outside it
  EXPECT_GT(count_near(d.image, QRect(emf_pixel(140, 93), emf_pixel(195, 97)), qRgb(0, 0, 255)), 10);
  EXPECT_GT(count_near(d.image, QRect(emf_pixel(110, 60), emf_pixel(160, 82)), qRgb(0, 0, 0)), 20);
  EXPECT_EQ(at(2, 2), qRgb(255, 255, 255));
}

TEST(EmfDecoder, DamagedFilesFail) {
  tests::QtApp();
  const std::vector<std::uint8_t> good = make_emf();
  std::vector<std::vector<std::uint8_t>> damaged;
  damaged.emplace_back(good.begin(), good.begin() + 60);
  std::vector<std::uint8_t> long_record = good;
  long_record[108 + 4] = 0xF0;  // the first record claims more than the file
  long_record[108 + 5] = 0xFF;
  damaged.push_back(long_record);
  std::vector<std::uint8_t> no_frame = good;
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
