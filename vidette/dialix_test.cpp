/*
 * Checks the question box in two ways: the arithmetic of its layout from made-up measures, without
 * a window, and the running box through key presses and clicks. RunDialix blocks until the box is
 * closed, so the tests that show one hand WhenModal their actions first and then compare the
 * returned answer. The widgets are found by object name, which makes those names part of what the
 * box must keep.
 */
#include "vidette/dialix.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "vidette/dialix_layout.h"
#include "vidette/qt_test_support.h"

namespace vidette {
namespace {

using testing::PressKey;
using testing::WhenModal;

TEST(DialixLayout, RowOfButtonsCentredUnderText) {
  // Order of the measures: text width, line height, CR count, widest caption, answers, fixed
  // button width, picture, desktop width, screen height. A desktop of 1000 makes the widest text
  // 1000 / 5 * 2 = 400.
  DialixMeasures m{600, 13, 0, 20, 2, 0, false, 1000, 800};
  const DialixLayout l = ComputeDialixLayout(m);
  // widest text 400: the 600-wide message takes (600 - 400) / 400 = 0 extra lines
  EXPECT_FALSE(l.listMode);
  EXPECT_FALSE(l.memoMode);
  EXPECT_EQ(l.buttonWidth, 40);  // 20 + 15 raised to the minimum
  EXPECT_EQ(l.rowWidth, (40 + 5) * 2 + 35);
  EXPECT_EQ(l.clientWidth, 400 + 37);
  EXPECT_EQ(l.clientHeight, 92);
  // The row of 125 plus the side panels of 37 is 162; (437 - 162) / 2 is 137 in whole numbers, so
  // the buttons start at 157 and 202.
  EXPECT_EQ(l.buttonLefts, (std::vector<int>{(437 - 162) / 2 + 20, (437 - 162) / 2 + 65}));
}

TEST(DialixLayout, TextLinesFixedWidthPictureListAndMemo) {
  // three CRs: three more lines
  DialixLayout l = ComputeDialixLayout({100, 13, 3, 30, 1, 0, true, 1000, 800});
  EXPECT_EQ(l.clientHeight, 92 + 3 * 13);
  EXPECT_EQ(l.pictureWidth, 45);
  EXPECT_EQ(l.clientWidth, 100 + 17 + 45 + 20);  // text wider than the row (85)
  // 85 for the row plus 82 for the panels and picture is 167; 15 / 2 rounds down to 7, so the one
  // button starts at 27.
  EXPECT_EQ(l.buttonLefts, (std::vector<int>{(182 - 167) / 2 + 20}));
  // a message twice the widest text adds (w - widest) / widest lines
  l = ComputeDialixLayout({1250, 13, 0, 30, 1, 0, false, 1000, 800});
  EXPECT_EQ(l.clientHeight, 92 + 2 * 13);
  // fixed width raised to 40
  l = ComputeDialixLayout({10, 13, 0, 200, 1, 7, false, 1000, 800});
  EXPECT_EQ(l.buttonWidth, 40);
  // five answers of 80 pixels: row 5 * 100 + 35 = 535 > 400: list mode
  l = ComputeDialixLayout({100, 13, 0, 85, 5, 0, false, 1000, 800});
  EXPECT_TRUE(l.listMode);
  // In list mode the row width no longer counts buttons: it is the text width of 100 raised to the
  // minimum of 300.
  EXPECT_EQ(l.rowWidth, 300);
  EXPECT_EQ(l.clientHeight, 92 + 40);
  EXPECT_EQ(l.buttonPanelHeight, 75);
  EXPECT_TRUE(l.buttonLefts.empty());
  // 40 CRs on a 800-high screen: 92 + 520 > 400: memo mode
  l = ComputeDialixLayout({100, 13, 40, 20, 1, 0, false, 1000, 800});
  EXPECT_TRUE(l.memoMode);
  EXPECT_EQ(l.clientHeight, 400);
}

TEST(RunDialix, YesNoButtonsNumberedFromOne) {
  // Each pass presses another button, so the answer must follow the button and not the default,
  // which is 1 in both.
  for (int press : {1, 2}) {
    QStringList captions;
    WhenModal([&](QWidget* box) {
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Предпросмотр"));
      const auto buttons = box->findChildren<QPushButton*>();
      for (auto* b : buttons) captions << b->text();
      auto* target = box->findChild<QPushButton*>(QStringLiteral("Answer%1").arg(press));
      ASSERT_TRUE(target);
      target->click();
    });
    const int answer = RunDialix({QStringLiteral("Такой файл уже существует. Заменить?"),
                                  QStringLiteral("Предпросмотр"), QStringLiteral("Да_Нет"), 1, 2});
    EXPECT_EQ(answer, press);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
  }
}

TEST(RunDialix, DefaultAnswerHasFocusAndEnterTakesIt) {
  WhenModal([](QWidget* box) {
    auto* second = box->findChild<QPushButton*>(QStringLiteral("Answer2"));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isDefault());
    PressKey(box, Qt::Key_Return);
  });
  EXPECT_EQ(RunDialix({QStringLiteral("?"), QString(), QStringLiteral("А_Б_В"), 2}), 2);
}

TEST(RunDialix, EscReturnsEscAnswer) {
  WhenModal([](QWidget* box) {
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Сообщение"));
    PressKey(box, Qt::Key_Escape);
  });
  // With the message alone, the caption and the Esc answer 0 come from the defaults.
  EXPECT_EQ(RunDialix({QStringLiteral("Текст")}), 0);
  WhenModal([](QWidget* box) { PressKey(box, Qt::Key_Escape); });
  EXPECT_EQ(RunDialix({QStringLiteral("Текст"), QString(), QStringLiteral("Да_Нет"), 1, 2}), 2);
}

TEST(RunDialix, ManyLongAnswersGiveAList) {
  QStringList answers;
  for (int i = 1; i <= 8; ++i)
    answers << QStringLiteral("Очень длинный вариант ответа номер %1").arg(i);
  WhenModal([](QWidget* box) {
    auto* list = box->findChild<QComboBox*>(QStringLiteral("cbAnswers"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 8);
    EXPECT_EQ(list->currentIndex(), 2);  // default answer 3
    // Index 5 is the sixth item, so confirming with Button1 must return 6: the list counts from 0,
    // the answers from 1.
    list->setCurrentIndex(5);
    box->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  });
  EXPECT_EQ(
      RunDialix({QStringLiteral("Выберите"), QString(), answers.join(QLatin1Char('_')), 3, 0}), 6);
  WhenModal([](QWidget* box) {
    auto* list = box->findChild<QComboBox*>(QStringLiteral("cbAnswers"));
    EXPECT_EQ(list->currentIndex(), 0);  // default out of range: the first item
    // Button2 gives the Esc answer, here 7, and not the item the list shows.
    box->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
  });
  EXPECT_EQ(
      RunDialix({QStringLiteral("Выберите"), QString(), answers.join(QLatin1Char('_')), 99, 7}), 7);
}

TEST(RunDialix, TallTextGoesIntoMemo) {
  QString text;
  for (int i = 0; i < 200; ++i) text += QStringLiteral("Строка %1\r").arg(i);
  WhenModal([](QWidget* box) {
    auto* memo = box->findChild<QPlainTextEdit*>(QStringLiteral("meMes"));
    ASSERT_TRUE(memo);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(memo->toPlainText().contains(QStringLiteral("Строка 199")));
    // The memo takes the place of the label, so the label must not exist as well.
    EXPECT_FALSE(box->findChild<QLabel*>(QStringLiteral("lbMes")));
    PressKey(box, Qt::Key_Escape);
  });
  EXPECT_EQ(RunDialix({text}), 0);
}

TEST(RunDialix, BadParameterIsWrapped) {
  try {
    RunDialix({QStringLiteral("x"), QString(), QString(), QStringLiteral("один")});
    FAIL() << "no error";
  } catch (const DialixError& e) {
    // rfind with start 0 matches only at the beginning, so this tests the prefix.
    EXPECT_EQ(std::string(e.what()).rfind("RunDialix Error ", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace vidette
