/*
 * Checks reading a print style from a real settings store in a temporary folder, once empty and
 * once filled. Each test gets a new store, so values written by one cannot reach another. Values
 * are written through the same kind of ini object that the reader receives, under the same root
 * key.
 */
#include "vidette/read_print_style.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace vidette {
namespace {

// The root key ends in a backslash, and the section names passed to Set are relative to it.
const char* const kKey = "Software\\Vestrel\\Morva\\ver_5.4\\";

class ReadPrintStyleTest : public ::testing::Test {
 protected:
  ReadPrintStyleTest() {
    char dir[] = "/tmp/vidette-style-XXXXXX";
    dir_ = mkdtemp(dir);
    store_ = std::make_unique<platform::SettingsStore>(dir_ + "/registry.sqlite");
    ini_ = std::make_unique<platform::RegIni>(*store_, kKey);
  }
  ~ReadPrintStyleTest() override {
    // Released in reverse order of creation: the ini object was built on the store, and the
    // store's file lies in the folder removed last.
    ini_.reset();
    store_.reset();
    std::filesystem::remove_all(dir_);
  }
  void Set(const std::string& section, const std::string& value) {
    // The value name is empty because the reader also asks for an empty name: each setting has a
    // section of its own.
    ini_->WriteString(section, "", value);
  }

  std::string dir_;
  std::unique_ptr<platform::SettingsStore> store_;
  std::unique_ptr<platform::RegIni> ini_;
};

TEST_F(ReadPrintStyleTest, EmptyStoreGivesPreviewAndSilentDefaults) {
  const PrintLayout p = ReadPrintStyle(*ini_, false);
  EXPECT_EQ(p.styleName, "По умолчанию");
  EXPECT_EQ(p.font.face, "Courier New");
  EXPECT_EQ(p.font.size, 10);
  EXPECT_EQ(p.font.color, 0);
  EXPECT_EQ(p.font.charset, 1);
  EXPECT_EQ(p.margins.left, 10);
  EXPECT_EQ(p.margins.top, 10);
  EXPECT_EQ(p.margins.bottom, 10);
  EXPECT_EQ(p.printer, "");
  EXPECT_EQ(p.orientation, 0);
  EXPECT_EQ(p.copies, 1);
  EXPECT_EQ(StyleWord(p.font), "Обычный");
  // The same empty store read in silent mode: size goes from 10 to 8 and colour from 0 to 10,
  // while the charset stays 1.
  const PrintLayout s = ReadPrintStyle(*ini_, true);
  EXPECT_EQ(s.font.size, 8);
  EXPECT_EQ(s.font.color, 10);
  EXPECT_EQ(s.font.charset, 1);
}

TEST_F(ReadPrintStyleTest, CurrentStyleValuesWithReadersSpelling) {
  // Selects the style; without it the reader would look under the default name and miss the values
  // below.
  Set("CurrDoc", "Default_Document");
  const std::string d = "DocData\\Default_Document\\";
  Set(d + "Printer_Font\\Font_Name", "Liberation Mono");
  Set(d + "Printer_Font\\Font_Size", "12");
  Set(d + "Printer_Font\\Font_Charset", "204");
  // Hexadecimal text, expected below as 255.
  Set(d + "Printer_Font\\Font_Color", "0xFF");
  Set(d + "Printer_Font\\Font_Style\\Bold", "1");
  Set(d + "Printer_Font\\Font_Style\\italic", "2");  // only 1 sets a style
  Set(d + "Printer_Font\\Font_Style\\UNDERLINE", "1");
  Set(d + "Printer_Page\\Left_Bound", "25");
  Set(d + "Printer_Page\\Up_Bound", "15");
  Set(d + "Printer_Page\\Down_Bound", "abc");  // not a number: default
  Set(d + "Select_Printer", "Halden_PDF");
  Set(d + "Printer_Page\\Orientation", "1");
  Set(d + "Printer_Settings\\Copies", "3");
  // another style is not read
  Set("DocData\\Other\\Printer_Font\\Font_Size", "30");
  // The size must be 12, not the 30 stored under the other style. Strikeout was never written, so
  // it must come back false, and the unreadable bottom margin must come back as 10.
  const PrintLayout p = ReadPrintStyle(*ini_, false);
  EXPECT_EQ(p.styleName, "Default_Document");
  EXPECT_EQ(p.font.face, "Liberation Mono");
  EXPECT_EQ(p.font.size, 12);
  EXPECT_EQ(p.font.charset, 204);
  EXPECT_EQ(p.font.color, 255);
  EXPECT_TRUE(p.font.bold);
  EXPECT_FALSE(p.font.italic);
  EXPECT_TRUE(p.font.underline);
  EXPECT_FALSE(p.font.strikeOut);
  EXPECT_EQ(p.margins.left, 25);
  EXPECT_EQ(p.margins.top, 15);
  EXPECT_EQ(p.margins.bottom, 10);
  EXPECT_EQ(p.printer, "Halden_PDF");
  EXPECT_EQ(p.orientation, 1);
  EXPECT_EQ(p.copies, 3);
}

}  // namespace
}  // namespace vidette
