// The splash window as the terminal's arguments fill it.
#include <gtest/gtest.h>

#include <QLabel>
#include <memory>
#include <string>
#include <vector>

#include "glimmer/glimmer_form.h"
#include "tests/qt_app.h"
#include "tests/scoped_env.h"
#include "tests/temp_dir.h"

namespace {

// One command line and what it must put on the splash: `words` are the arguments after the program
// name, `expected` the three label texts, "" where no word was given.
struct LinesCase {
  std::vector<std::string> words;
  const char* expected[3];
};

TEST(GlimmerFormTest, UnderscoresBecomeBlanksAndMissingLinesStayEmpty) {
  tests::TempDir dir;
  // The runtime directory is a fresh one for this test and is set before the mutex object and the
  // form are made.
  tests::ScopedEnv env("XDG_RUNTIME_DIR", dir.path());
  tests::QtApp();
  const LinesCase cases[] = {
      {{"Morva:1", "Telnet_для_Halden", "Подождите_немного", "Версия_5.4_"},
       {"Telnet для Halden", "Подождите немного", "Версия 5.4 "}},
      {{"Morva:1", "__a__"}, {"  a  ", "", ""}},
      {{"Morva:1"}, {"", "", ""}},
  };
  for (const LinesCase& c : cases) {
    glimmer::GlimmerArgs args;
    ASSERT_TRUE(glimmer::ParseGlimmerArgs(c.words, args));
    // The mutex is created but not taken. That does not matter here, because the test body runs no
    // event loop in which the form's timer could fire.
    glimmer::TForm1 form(args, std::make_unique<platform::NamedMutex>(args.mutexName));
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(form.label(i)->text().toStdString(), c.expected[i]) << "str" << i + 1;
  }
}

TEST(GlimmerArgsTest, WithoutArgumentsThereIsNothingToShow) {
  glimmer::GlimmerArgs args;
  // A false result is what makes main return 0 before it creates a mutex object or a QApplication.
  EXPECT_FALSE(glimmer::ParseGlimmerArgs({}, args));
}

TEST(GlimmerWindowTest, BorderlessOnTopWithoutInputAtTheFixedSize) {
  tests::TempDir dir;
  tests::ScopedEnv env("XDG_RUNTIME_DIR", dir.path());
  tests::QtApp();
  glimmer::GlimmerArgs args;
  args.mutexName = "Morva:1";
  glimmer::TForm1 form(args, std::make_unique<platform::NamedMutex>(args.mutexName));
  EXPECT_EQ(form.size(), QSize(glimmer::kFormWidth, glimmer::kFormHeight));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Form1"));
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::WindowTransparentForInput);
  // Disabling the widget comes on top of the input-transparent window flag, so both are checked.
  EXPECT_FALSE(form.isEnabled());
}

}  // namespace
