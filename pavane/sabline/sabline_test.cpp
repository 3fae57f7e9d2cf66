/*
 * Tests the built shared library from outside, through dlopen and dlsym, as a program using it
 * would. Each test loads its own Library and checks the handle before anything else. The first
 * test covers the exported symbols and the start and stop calls; the other two read the texts and
 * the dialog form from Qt resources under ":/sabline/", which the library brings with it, so it
 * must stay loaded while they are used.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUiLoader>
#include <memory>

namespace {

class Library {
 public:
  // RTLD_NOW resolves all undefined functions here, so an unmet dependency fails the load and not
  // a later call.
  Library() : handle_(dlopen(SABLINE_PATH, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  void* handle() const { return handle_; }
  // Check handle() first: glibc's RTLD_DEFAULT is a null handle, so after a failed load dlsym
  // would search the whole process instead of the library.
  void* Symbol(const char* name) const { return dlsym(handle_, name); }

 private:
  void* handle_;
};

TEST(SablineTest, ExportsFormPointerAndEntryPoints) {
  Library lib;
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  auto** form = static_cast<void**>(lib.Symbol("_PrnForm"));
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(*form, nullptr);
  auto start = reinterpret_cast<void (*)()>(lib.Symbol("@Pavane@C4_4"));
  auto stop = reinterpret_cast<void (*)()>(lib.Symbol("@Pavane@C4_5"));
  ASSERT_NE(start, nullptr);
  ASSERT_NE(stop, nullptr);
  // Any order, any number of times.
  stop();
  start();
  start();
  stop();
  stop();
  // The strings were destroyed by the stop above, so this start has to construct them again in the
  // same storage.
  start();
  stop();
  EXPECT_EQ(*form, nullptr);
  // Nothing else is exported, the link-time names included.
  for (const char* hidden :
       {"_Pavane_C4_4", "_Pavane_C4_5", "sabline_unit_start", "sabline_prn_form"})
    EXPECT_EQ(lib.Symbol(hidden), nullptr) << hidden;
}

// A missing resource gives an empty string, so the caller's contains() checks fail and name each
// text.
QString ResourceText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

TEST(SablineTest, CarriesUnitTexts) {
  Library lib;
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  const QString texts = ResourceText(":/sabline/pavane_unit_texts.txt");
  // The leading "=" and the closing newline pin the whole value: "=Show_preview\n" would not match
  // a line ending in "=Show_preview2".
  for (const char* t :
       {"=Не задан стиль!\n", "=Show_preview\n", "=Vidette.exe\n",
        "=Здесь вводятся только числа больше ноля!\n", "=Число копий не может быть больше 100!\n",
        "=Нижнее поле не может быть больше 1000\n"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
}

TEST(SablineTest, OlderDialogFormLoadsWithItsControls) {
  Library lib;
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  // QApplication keeps references to argc and argv, so these locals are declared before it and
  // outlive it. The Library comes earlier still and is unloaded last, after the form and the
  // application are gone.
  int argc = 1;
  char arg0[] = "sabline_tests";
  char* argv[] = {arg0, nullptr};
  QApplication app(argc, argv);

  QFile ui(":/sabline/TPrnForm.ui");
  ASSERT_TRUE(ui.open(QIODevice::ReadOnly));
  QUiLoader loader;
  std::unique_ptr<QWidget> form(loader.load(&ui));
  ASSERT_NE(form, nullptr) << loader.errorString().toStdString();
  EXPECT_EQ(form->objectName(), "TPrnForm");
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Выбор принтера"));

  // Gives a control's visible text in a form the table can compare. Push buttons, check boxes and
  // radio buttons all go through QAbstractButton; a control of another kind, such as an edit
  // field, gives "<present>", and an unknown name gives "<missing>". An empty expected text, as
  // for Label1, therefore still proves that the control exists.
  auto text = [&](const char* name) -> QString {
    QObject* o = form->findChild<QObject*>(name);
    if (!o) return "<missing>";
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
    return "<present>";
  };
  const std::pair<const char*, const char*> expected[] = {
      {"StyleLabel", "Стиль:"},
      {"SaveStyle", "Сохранить"},
      {"DeleteStyle", "Удалить"},
      {"PrinterLabel", "Принтер:"},
      {"ComboBox1", "<present>"},
      {"Button1", "Свойства"},
      {"GroupBox1", " Шрифт принтера "},
      {"Label1", ""},
      {"Panel1", "AaBbCc АаБбВв"},
      {"Button4", "Шрифт"},
      {"SizeLabel", "Размер:"},
      {"Edit1", "<present>"},
      {"CopiesLabel", "Число копий:"},
      {"Edit6", "<present>"},
      {"Orient", "Ориентация"},
      {"Portrait", "Книжная"},
      {"Landscape", "Альбомная"},
      {"MarginBox", "Поле"},
      {"TopLabel", "мм. верхнее "},
      {"LeftLabel", "мм. левое"},
      {"BottomLabel", "мм. нижнее"},
      {"Edit4", "<present>"},
      {"Edit3", "<present>"},
      {"Edit2", "<present>"},
      {"CheckBox1", "Транслировать при печати кодовую страницу DOS в WINDOWS"},
      {"PrintTTfont", "Печатать в порт принтера (нет предварительного просмотра)"},
      {"AlwaysShownenu", "Не выводить меню перед каждой печатью"},
      {"CheckBox2", "Выводить предварительный просмотр перед печатью "},
      {"PreviewButton", "Предварительный просмотр"},
      {"Button3", "OK"},
      {"Button2", "Отмена"},
  };
  for (const auto& e : expected) EXPECT_EQ(text(e.first), QString::fromUtf8(e.second)) << e.first;

  EXPECT_TRUE(form->findChild<QComboBox*>("StyleBox")->isEditable());
  EXPECT_EQ(form->findChild<QPushButton*>("SaveStyle")->toolTip(),
            QString::fromUtf8("Сохранить стиль"));
  EXPECT_EQ(form->findChild<QPushButton*>("DeleteStyle")->toolTip(),
            QString::fromUtf8("Удалить стиль"));
  EXPECT_TRUE(form->findChild<QPushButton*>("Button3")->isDefault());
  // What the newer dialog has and this one has not.
  for (const char* absent : {"FileName", "DlgButt", "OutDevs1", "OutDevs2", "Timer1"})
    EXPECT_EQ(form->findChild<QObject*>(absent), nullptr) << absent;

  // The hidden preview button is wired to the OK button.
  form->show();
  auto* preview = form->findChild<QPushButton*>("PreviewButton");
  // Meaningful only after form->show(): a child of a window not yet shown is never visible, so the
  // check would pass for any button.
  EXPECT_FALSE(preview->isVisible());
  int okClicks = 0;
  QObject::connect(form->findChild<QPushButton*>("Button3"), &QPushButton::clicked,
                   [&] { ++okClicks; });
  // click() works on a hidden button as long as it is enabled, and the signals run directly in
  // this thread, so the count is final when it returns.
  preview->click();
  EXPECT_EQ(okClicks, 1);
}

}  // namespace
