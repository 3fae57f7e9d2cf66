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

}  // namespace
}  // namespace terminal::screen
