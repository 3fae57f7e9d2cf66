// The stores: replacement and discard rules, limits, the types large
// pictures load from, failures that store nothing.
#include "terminal/screen/pictures/picture_stores.h"

#include <gtest/gtest.h>

#include "terminal/screen/pictures/picture_samples.h"
#include "tests/qt_app.h"

namespace terminal::screen {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture file of one colour.
Bytes picture(int w, int h, QRgb colour, const char* format = "BMP") {
  // Called before the image is built, so tests that get their bytes from picture() need no call of
  // their own.
  tests::QtApp();
  return samples::file_of(samples::solid(w, h, colour), format);
}

// A missing picture reads as 0, which equals no qRgb() value because qRgb() sets alpha to 255. A
// failed lookup therefore fails the comparison instead of dereferencing null.
QRgb colour_of(const QImage* image) { return image ? image->pixel(0, 0) : 0; }

// GoogleTest builds a new fixture for each test, so limits and entries set in one test don't reach
// the next.
struct Stores : ::testing::Test {
  bool back(const std::string& name, const Bytes& b, const std::string& type = "BMP") {
    return stores.store_back_picture(name, type, b.data(), b.size());
  }
  bool large(int store, const std::string& name, const Bytes& b, const std::string& type = "BMP") {
    return stores.store_large_picture(store, name, type, b.data(), b.size());
  }
  PictureStores stores;
  int changes = 0;
  void SetUp() override {
    stores.on_changed([this] { ++changes; });
  }
};

TEST_F(Stores, ABackgroundPictureSentAgainReplacesTheOld) {
  ASSERT_TRUE(back("wall", picture(4, 4, qRgb(255, 0, 0))));
  ASSERT_TRUE(back("wall", picture(4, 4, qRgb(0, 0, 255))));
  EXPECT_EQ(colour_of(stores.back_picture(CellText("wall"))), qRgb(0, 0, 255));
  // The first store counts as a change too, not only the replacement.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(stores.back_picture(CellText("Wall")), nullptr);  // names are compared exactly
}

TEST_F(Stores, ALargePictureSentAgainLeavesTheOldInUse) {
  ASSERT_TRUE(large(0, "logo", picture(4, 4, qRgb(255, 0, 0))));
  ASSERT_TRUE(large(0, "logo", picture(4, 4, qRgb(0, 0, 255))));
  EXPECT_EQ(colour_of(stores.large_picture(0, CellText("logo"))), qRgb(255, 0, 0));
  // The second picture is held although its name still finds the first: a lookup gives the older
  // of two equal names.
  EXPECT_EQ(stores.large_count(0), 2u);
  EXPECT_EQ(changes, 0);  // large pictures are never cached
}

TEST_F(Stores, AFullStoreDropsItsOldestEntry) {
  // The empty second argument leaves the other store's limit as it was.
  stores.set_picture_limits(2, std::nullopt);
  EXPECT_EQ(stores.limit(0), 2);
  EXPECT_EQ(stores.limit(1), PictureStores::kDefaultLimit);
  ASSERT_TRUE(large(0, "a", picture(2, 2, qRgb(1, 1, 1))));
  ASSERT_TRUE(large(0, "b", picture(2, 2, qRgb(2, 2, 2))));
  ASSERT_TRUE(large(0, "c", picture(2, 2, qRgb(3, 3, 3))));
  // With a limit of 2, storing "c" pushes out "a", the first one in.
  EXPECT_EQ(stores.large_picture(0, CellText("a")), nullptr);
  EXPECT_NE(stores.large_picture(0, CellText("b")), nullptr);
  EXPECT_NE(stores.large_picture(0, CellText("c")), nullptr);
  // Any store number but 0 is the second store.
  ASSERT_TRUE(large(7, "a", picture(2, 2, qRgb(1, 1, 1))));
  EXPECT_NE(stores.large_picture(1, CellText("a")), nullptr);
}

TEST_F(Stores, LargePicturesLoadOnlyFromTheirTypes) {
  struct Case {
    std::string type;
    bool loads;
  };
  // Every case sends these same PNG bytes, so only the type string can change the outcome.
  const Bytes png = picture(3, 3, qRgb(0, 255, 0), "PNG");
  // Types are matched by case: "BMP" loads and "bmp" does not.
  for (const Case& c : {Case{"JPG", true}, Case{"JPEG", true}, Case{"BMP", true}, Case{"ICO", true},
                        Case{"WMF", true}, Case{"EMF", true}, Case{"PNG", false},
                        Case{"bmp", false}, Case{"GIF", false}}) {
    SCOPED_TRACE(c.type);
    // The content decides the format; the type only whether it may load.
    ASSERT_TRUE(large(0, c.type, png, c.type));
    const QImage* stored = stores.large_picture(0, CellText(c.type));
    ASSERT_NE(stored, nullptr);
    // A type that may not load still takes an entry. The store call succeeds and the lookup gives
    // a non-null pointer to a null image.
    EXPECT_EQ(stored->isNull(), !c.loads);
  }
  // Background pictures load whatever decodes.
  EXPECT_TRUE(back("any", png, "XYZ"));
}

TEST_F(Stores, APictureThatDoesNotDecodeStoresNothing) {
  const Bytes junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
  EXPECT_FALSE(back("wall", junk));
  // "JPG" is a type that loads, so the refusal here comes from the bytes.
  EXPECT_FALSE(large(0, "logo", junk, "JPG"));
  EXPECT_EQ(stores.back_picture(CellText("wall")), nullptr);
  EXPECT_EQ(stores.large_count(0), 0u);
  EXPECT_EQ(changes, 0);
}

TEST_F(Stores, ClearingEmptiesEveryStore) {
  ASSERT_TRUE(back("wall", picture(2, 2, 0)));
  ASSERT_TRUE(large(0, "a", picture(2, 2, 0)));
  ASSERT_TRUE(large(1, "b", picture(2, 2, 0)));
  stores.clear_picture_stores();
  EXPECT_EQ(stores.back_picture(CellText("wall")), nullptr);
  EXPECT_EQ(stores.large_count(0), 0u);
  EXPECT_EQ(stores.large_count(1), 0u);
  // One change is for storing "wall" and one for the clearing, which reports once for all stores.
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace terminal::screen
