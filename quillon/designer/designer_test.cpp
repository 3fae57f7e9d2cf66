/*
 * Runs whole designer sessions with real windows, files in a temporary folder and a thread that
 * plays the partner. The fixture writes the version file and the print data; a typical test starts
 * the session, runs events until the design window exists, acts on it and ends through EndDesign.
 * Save and the end of the design wait for an answer, so a Partner must be running by then, unless
 * the test makes the signal fail or aborts it. Modal windows block the call that opens them, so
 * their answer is set up beforehand, with a ModalWatch or a timer.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <KPropertySet>
#include <KReportDataSource>
#include <KReportDesigner>
#include <KReportDesignerSection>
#include <KReportItemBase>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGraphicsItem>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "quillon/common/form_template.h"
#include "quillon/common/form_test_support.h"
#include "quillon/common/modal_watch_test_support.h"
#include "quillon/designer/design_window.h"
#include "quillon/designer/designer_session.h"
#include "quillon/designer/status_forms.h"
#include "quillon/designer/sync_file.h"
#include "quillon/preview/page_view.h"
#include "quillon/preview/preview_window.h"
#include "tests/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Reads raw bytes, so comparisons see line ends as they are. A file that cannot be opened gives an
// empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A partner process stand-in: answers "6" to every new "1" or "0".
class Partner {
 public:
  // `templatePath`: the template file, read when the work has ended.
  explicit Partner(std::string path, std::string templatePath = "")
      : path_(std::move(path)), templatePath_(std::move(templatePath)) {
    // The thread starts in the constructor's body, when the path, the mutex and the flag that it
    // uses are already built.
    thread_ = std::thread([this] {
      while (!stop_) {
        const auto state = ReadSyncState(path_);
        // A missing file, a locked one and the partner's own '6' all fall through here and are
        // polled again 20 ms later.
        if (state == '1' || state == '0') {
          // The lock is held until the answer is written, so Seen and TemplateAtEnd find a signal
          // either untouched or fully handled.
          std::lock_guard<std::mutex> lock(mutex_);
          seen_ += *state;
          // Read before the '6' goes out, since that answer lets the session go on and delete the
          // template.
          if (*state == '0' && !templatePath_.empty()) templateAtEnd_ = ReadAll(templatePath_);
          WriteSyncState(path_, '6');
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~Partner() {
    // The flag has to be set before the join, or the loop would never end; destroying a thread
    // that was not joined would terminate the program.
    stop_ = true;
    thread_.join();
  }
  std::string Seen() {
    // 50 ms covers two of the 20 ms polls, so a signal written just before the call is normally
    // recorded by the time it is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  std::string TemplateAtEnd() {
    std::lock_guard<std::mutex> lock(mutex_);
    return templateAtEnd_;
  }

 private:
  std::string path_, templatePath_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string seen_, templateAtEnd_;
  std::thread thread_;
};

// The orders template with section heights and item places off the
// designer's 0.25 cm grid.
std::string OffGridContent() {
  std::string content = testing::OrdersContent();
  // None of these is a multiple of 0.25: 0.55 and 0.7 lie between 0.5 and 0.75, and 2.2 lies
  // between 2.0 and 2.25. Rounding to the grid would therefore change each of them.
  const char* heights[] = {"0.55cm", "0.7cm", "2.2cm", "0.55cm", "0.7cm"};
  size_t at = 0;
  for (const char* h : heights) {
    at = content.find("svg:height=\"0.8cm\"", at);
    // Skips the 12 characters of svg:height=" and replaces the 5 of 0.8cm. The next search starts
    // behind this match, so the five heights go to five places in document order.
    content.replace(at + 12, 5, h);
    at += 1;
  }
  for (const char* from : {"svg:x=\"3cm\"", "svg:x=\"11cm\""}) {
    // Only the first item at each of the two places is moved, to 3.07 or 11.13 cm, again between
    // grid lines.
    at = content.find(from);
    content.replace(
        at, std::string(from).size(),
        std::string(from) == "svg:x=\"3cm\"" ? "svg:x=\"3.07cm\"" : "svg:x=\"11.13cm\"");
  }
  return content;
}

std::string OffGridTemplate(const std::string& moreParts = "") {
  // The content is the file's main part; moreParts follows it inside the root element, as
  // ready-made quillon-part elements.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quillon-form version=\"1\" "
         "main-table=\"Orders\">\n " +
         OffGridContent() + moreParts + "\n</quillon-form>\n";
}

// Every length in the element and below: "path@attribute" -> value.
void Geometry(const QDomElement& e, const QString& path, std::map<std::string, std::string>& out) {
  // Each step is the tag with the report name in brackets, or the section type if there is no
  // name, or nothing if both are missing. A page header's height becomes
  // "/report:content[]/report:body[]/report:section[header-page-any]@svg:height". Siblings with
  // the same step share a key, and the later one's value stays.
  const QString here = path + "/" + e.tagName() + "[" +
                       e.attribute("report:name", e.attribute("report:section-type")) + "]";
  for (const char* a : {"svg:x", "svg:y", "svg:width", "svg:height"})
    if (e.hasAttribute(a)) out[(here + "@" + a).toStdString()] = e.attribute(a).toStdString();
  for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
    Geometry(c, here, out);
}

std::map<std::string, std::string> GeometryOf(const QDomElement& content) {
  std::map<std::string, std::string> out;
  Geometry(content, "", out);
  return out;
}

// The designer's item of that name in any section of the part shown.
KReportItemBase* Item(KReportDesigner* designer, const QString& name) {
  using T = KReportSectionData::Type;
  // These four section types are the ones searched; an item in a detail section gives nullptr.
  for (T type : {T::PageHeaderAny, T::PageFooterAny, T::ReportHeader, T::ReportFooter}) {
    KReportDesignerSection* section = designer->section(type);
    if (!section) continue;
    // A section's scene can also hold graphics items that are not report items; the cast drops
    // those.
    for (QGraphicsItem* g : section->items())
      if (auto* item = dynamic_cast<KReportItemBase*>(g); item && item->entityName() == name)
        return item;
  }
  return nullptr;
}

// Changes the caption of a label, as the property editor does.
void EditCaption(KReportDesigner* designer, const QString& label, const QString& caption) {
  KReportItemBase* item = Item(designer, label);
  // A failed ASSERT leaves only this helper, so the calling test would carry on without the edit.
  ASSERT_NE(item, nullptr) << label.toStdString();
  item->propertySet()->property("caption").setValue(caption);
  // The modified mark matters: without it a save repeats the old bytes and closing asks nothing.
  ASSERT_TRUE(designer->isModified());
}

// Answers the close question with the button of that text.
std::function<void(QWidget*)> Answer(const QString& button) {
  // The text is captured by value, because the watch calls this after Answer has returned.
  return [button](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* b : box->buttons())
      if (b->text() == button) return b->click();
    ADD_FAILURE() << "no button " << button.toStdString();
    // Closing the box anyway ends its modal loop, so a wrong button text fails the test instead of
    // hanging it.
    box->reject();
  };
}

class DesignerFolder : public ::testing::Test {
 protected:
  // One test also calls this itself for each of its cases, so it must be repeatable: it writes the
  // data file again and replaces the session with a fresh one.
  void SetUp() override {
    std::ofstream(dir_.File("QuillonDesigner.inf"), std::ios::binary) << "6.4";
    testing::OrdersData(3).Write(dir_.File("data.pfd"));
    session_ = std::make_unique<DesignerSession>(
        *DesignerArgs::Parse({"data.pfd", "form.qpf", "5.4"}), dir_.path() + "/");
    connect();
  }
  void connect() {
    // The connection ends with its session, so every new session needs this call.
    QObject::connect(session_.get(), &DesignerSession::finished, [this] { finished_ = true; });
  }
  // Runs events until the condition holds (or a minute has passed).
  template <typename F>
  static bool WaitFor(F condition) {
    // The condition is tested between passes of processEvents. A slot that enters its own event
    // loop, such as a modal box or the wait for the partner, keeps a pass from returning until
    // that loop ends. When the passes run out, the caller's ASSERT fails.
    for (int i = 0; i < 1200 && !condition(); ++i)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir_.path()))
      names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted for comparison. Subfolders appear by
    // name only.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Sync() const { return dir_.File("PFDesign.rsl"); }
  // Ends the design work: the window closes, the partner acknowledges "0".
  void EndDesign(Partner& partner) {
    // The close runs from the event loop inside WaitFor. If the template has unsaved edits, the
    // caller needs a ModalWatch for the question, or the wait would stay inside the box.
    QTimer::singleShot(0, [this] { session_->designWindow()->close(); });
    ASSERT_TRUE(WaitFor([&] { return finished_; }));
    EXPECT_NE(partner.Seen().find('0'), std::string::npos);
  }
  tests::TempDir dir_;
  std::unique_ptr<DesignerSession> session_;
  // Set by the session's finished signal; a test that runs several sessions has to clear it in
  // between.
  bool finished_ = false;
};

TEST_F(DesignerFolder, OffersTablesFieldsAndVariablesAndLeavesNothingBehind) {
  session_->Start();
  ASSERT_TRUE(WaitFor([&] {
    return session_->designWindow() != nullptr && session_->designWindow()->isVisible();
  }));
  EXPECT_EQ(session_->form1()->Label3->text(), "Quillon 5.4 | Версия компонента 6.4");
  EXPECT_EQ(session_->form2()->Label3->text(), "Quillon 5.4 | Версия компонента 6.4");
  const QStringList fields = session_->designWindow()->designer()->reportDataSource()->fieldNames();
  // Names come bare, like Sum, or with their table or group in front, like Info.Manager; the
  // designer has to offer both forms.
  for (const char* f :
       {"Client", "Sum", "Orders.Note", "Orders.@count", "Info.Manager", "Шапка.Org"})
    EXPECT_TRUE(fields.contains(f)) << f << " in " << fields.join(",").toStdString();
  // Totals of the main table's number columns, none of its text columns.
  for (const char* f : {"=sum('Sum')", "=avg('Qty')", "=sum('Sum', 'page')",
                        "=sum('Sum', 'report')", "=running('Qty')", "=number(field('Sum'), 2)"})
    EXPECT_TRUE(fields.contains(f)) << f << " in " << fields.join(",").toStdString();
  // Client is a text column, so no sum is offered for it.
  EXPECT_FALSE(fields.contains("=sum('Client')"));
  EXPECT_TRUE(fs::exists(dir_.File("PFDataBase/Orders.db")));
  EXPECT_TRUE(fs::exists(dir_.File("PFDataBase/Info.db")));
  EXPECT_TRUE(fs::exists(dir_.File("PFDesignIni.ini")));
  // Nothing has been signalled so far, so the partner is needed only from here on.
  Partner partner(Sync());
  EndDesign(partner);
  // The version file is not among the files that the session removes; the print data, the
  // description, the sync file and the tables are all gone.
  EXPECT_EQ(Files(), std::vector<std::string>{"QuillonDesigner.inf"});
}

TEST_F(DesignerFolder, EverySaveWritesTheTemplateAndSignalsOne) {
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return session_->designWindow() != nullptr; }));
  // There is no form.qpf yet, so the file checked below can come only from the save, and its main
  // table only from this call.
  session_->designWindow()->setMainTable("Info");
  Partner partner(Sync());
  session_->Save();  // returns once the partner has answered
  EXPECT_FALSE(session_->form2()->isVisible());
  EXPECT_EQ(partner.Seen(), "1");
  FormTemplate saved;
  QString error;
  ASSERT_TRUE(LoadFormTemplate(QString::fromStdString(dir_.File("form.qpf")), saved, error))
      << error.toStdString();
  EXPECT_EQ(saved.mainTable, "Info");
  // Nothing was edited since the first save, yet the partner is signalled again, hence "11".
  session_->Save();
  EXPECT_EQ(partner.Seen(), "11");
  EndDesign(partner);
  EXPECT_FALSE(fs::exists(dir_.File("form.qpf")));  // the template goes too when the program ends
}

TEST_F(DesignerFolder, APartnerHoldingTheFileMakesTheSaveFailWithItsMessage) {
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return session_->designWindow() != nullptr; }));
  // The file must exist, as the open below does not create it.
  std::ofstream(Sync()) << "6";
  const int fd = ::open(Sync().c_str(), O_WRONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // Without this watch Save would stay in its message box, which opens once the tries for the
  // locked file have run out.
  testing::ModalWatch watch([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
  session_->Save();
  ::close(fd);
  ASSERT_TRUE(WaitFor([&] { return !watch.texts.isEmpty(); }));
  EXPECT_EQ(watch.texts,
            QStringList{
                "Сохранение не выполнено! Не удается создать файл для синхронизации с сервером."});
  // The template is written before the signal, so it stays on disk even though the message speaks
  // of a failed save.
  EXPECT_TRUE(fs::exists(dir_.File("form.qpf")));
  EXPECT_FALSE(session_->form2()->isVisible());
  EXPECT_TRUE(session_->designWindow()->isVisible());
  // The descriptor is closed by now, so the partner can lock and answer the end signal.
  Partner partner(Sync());
  EndDesign(partner);
}

TEST_F(DesignerFolder, AbortOnForm2LeavesTheTemplateSavedAndTheDesignerOpen) {
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return session_->designWindow() != nullptr; }));
  std::ofstream(Sync()) << "6";  // an earlier acknowledgement does not count
  // Save blocks in its own event loop, so the timer fires in there, 500 ms into the wait. No
  // partner is running, so the '1' is still in the file, and the click is what ends the wait.
  QTimer::singleShot(500, [this] {
    EXPECT_TRUE(session_->form2()->isVisible());
    EXPECT_EQ(ReadSyncState(Sync()), '1');
    session_->form2()->Button->click();
  });
  session_->Save();
  EXPECT_FALSE(session_->form2()->isVisible());
  EXPECT_TRUE(fs::exists(dir_.File("form.qpf")));
  EXPECT_TRUE(session_->designWindow()->isVisible());
  // The '1' of the aborted save is still in the file, so this partner may answer it as well;
  // EndDesign allows that, since it only looks for a '0' among the signals.
  Partner partner(Sync());
  EndDesign(partner);
}

TEST_F(DesignerFolder, ASaveKeepsTheTemplatesFurtherParts) {
  std::string form = testing::OrdersTemplate();
  // rfind finds the root's closing tag, so the new part lands inside the root and behind
  // everything else.
  form.insert(form.rfind("</quillon-form>"),
              "<quillon-part main-table=\"Info\">" + testing::OrdersContent() + "</quillon-part>");
  std::ofstream(dir_.File("form.qpf")) << form;
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return session_->designWindow() != nullptr; }));
  Partner partner(Sync());
  // No edit was made, so this save writes back the bytes that were read, further part included.
  session_->Save();
  FormTemplate saved;
  QString error;
  ASSERT_TRUE(LoadFormTemplate(QString::fromStdString(dir_.File("form.qpf")), saved, error))
      << error.toStdString();
  ASSERT_EQ(saved.moreParts.size(), 1);
  EXPECT_EQ(saved.moreParts[0].mainTable, "Info");
  EXPECT_EQ(saved.mainTable, "Orders");
  EndDesign(partner);
}

TEST_F(DesignerFolder, ADotMatrixReportSaysSo) {
  testing::TestPrintData data = testing::OrdersData(3);
  // The changed data replaces the fixture's file before Start, since the session reads it only
  // once it runs.
  data.main = "DotMatrix=+\r\n";
  data.Write(dir_.File("data.pfd"));
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return session_->designWindow() != nullptr; }));
  QStringList notes;
  // The texts of all labels are joined, so the test does not depend on which label carries the
  // note.
  for (QLabel* label : session_->designWindow()->findChildren<QLabel*>()) notes << label->text();
  EXPECT_TRUE(notes.join("\n").contains(
      "матричного принтера: текст печатается по сетке 10 знаков и 6 строк на дюйм, 66"))
      << notes.join("|").toStdString();
  Partner partner(Sync());
  EndDesign(partner);
}

TEST_F(DesignerFolder, VersionProblemEndsBeforeAnyFileIsTouched) {
  // The comparison takes the file's bytes as they are: "6.4" with a line feed is another version
  // than "6.4", and the message repeats the line feed.
  std::ofstream(dir_.File("QuillonDesigner.inf"), std::ios::binary) << "6.4\n";
  testing::ModalWatch watch([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return finished_; }));
  ASSERT_EQ(watch.texts.size(), 1);
  EXPECT_TRUE(watch.texts[0].contains("требуется версия \"6.4\n\""));
  // The tables folder and the description were not created, and the print data is still there,
  // because the clean-up runs only for a session past the version check.
  EXPECT_EQ(Files(), (std::vector<std::string>{"QuillonDesigner.inf", "data.pfd"}));
}

TEST_F(DesignerFolder, AnUnchangedTemplateIsSavedByteForByte) {
  // The lengths lie off the grid, so a save that rounded them would show up as a difference.
  const std::string form = OffGridTemplate();
  std::ofstream(dir_.File("form.qpf"), std::ios::binary) << form;
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return session_->designWindow() != nullptr; }));
  Partner partner(Sync());
  session_->Save();
  // Compared inside EXPECT_TRUE, so a failure prints the first 1200 bytes and not both files in
  // full.
  EXPECT_TRUE(ReadAll(dir_.File("form.qpf")) == form)
      << ReadAll(dir_.File("form.qpf")).substr(0, 1200);
  EndDesign(partner);
}

TEST_F(DesignerFolder, AnEditKeepsTheGeometryOfEverythingElse) {
  std::ofstream(dir_.File("form.qpf"), std::ios::binary) << OffGridTemplate();
  FormTemplate before;
  QString error;
  // The baseline is read before the session starts, since the save overwrites this file.
  ASSERT_TRUE(LoadFormTemplate(QString::fromStdString(dir_.File("form.qpf")), before, error));
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return session_->designWindow() != nullptr; }));
  EditCaption(session_->designWindow()->designer(), "title", "Заказы за год");
  Partner partner(Sync());
  session_->Save();
  FormTemplate after;
  ASSERT_TRUE(LoadFormTemplate(QString::fromStdString(dir_.File("form.qpf")), after, error))
      << error.toStdString();
  const auto expected = GeometryOf(before.content);
  // Guards the loop below: if the paths were built differently, nothing would match and the loop
  // would pass without comparing anything.
  ASSERT_EQ(
      expected.count("/report:content[]/report:body[]/report:section[header-page-any]@svg:height"),
      1);
  for (const auto& [where, value] : GeometryOf(after.content)) {
    auto it = expected.find(where);
    // Only lengths found in both versions are compared; one that appears only after the save is
    // passed over.
    if (it != expected.end()) {
      EXPECT_EQ(value, it->second) << where;
    }
  }
  EXPECT_NE(after.document.toString().indexOf("Заказы за год"), -1);
  EndDesign(partner);
}

TEST_F(DesignerFolder, ClosingWithUnsavedEditsAsksFirst) {
  struct Case {
    const char* answer;
    bool saved;        // the edit is in the template file when the work ends
    const char* sent;  // what the partner is sent up to the first answer
    bool closes;
  };
  const std::string form = testing::OrdersTemplate();
  // Saving sends "1" for the template and "0" for the end, together "10". Discarding sends the "0"
  // alone, and cancelling sends nothing, as the window stays open.
  for (const Case& c : {Case{"Сохранить", true, "10", true}, Case{"Не сохранять", false, "0", true},
                        Case{"Отмена", false, "", false}}) {
    SCOPED_TRACE(c.answer);
    // The previous case ended its session and its files were removed, so each case starts with a
    // new session and new files.
    SetUp();
    // Left true from the case before, this would satisfy the wait for the end at once.
    finished_ = false;
    std::ofstream(dir_.File("form.qpf"), std::ios::binary) << form;
    session_->Start();
    ASSERT_TRUE(WaitFor([&] { return session_->designWindow() != nullptr; }));
    EditCaption(session_->designWindow()->designer(), "title", "Заказы за год");
    Partner partner(Sync(), dir_.File("form.qpf"));
    {
      testing::ModalWatch watch(Answer(QString::fromUtf8(c.answer)));
      // close() opens the question and would block here, so it is left to the event loop that
      // WaitFor runs.
      QTimer::singleShot(0, [this] { session_->designWindow()->close(); });
      ASSERT_TRUE(WaitFor([&] { return !watch.texts.isEmpty(); }));
      EXPECT_EQ(watch.texts, QStringList{"Шаблон изменён. Сохранить изменения?"});
      if (c.closes) {
        EXPECT_TRUE(WaitFor([&] { return finished_; }));
      } else {
        // Something that must not happen cannot be waited for, so events run for 20 more passes to
        // give a wrong end the chance to show.
        for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_FALSE(finished_);
      }
      EXPECT_EQ(partner.Seen(), c.sent);
    }
    if (!c.closes) {
      EXPECT_TRUE(session_->designWindow()->isVisible());
      EXPECT_TRUE(ReadAll(dir_.File("form.qpf")) == form);
      // The cancelled case still has to end. Its edit is still unsaved, so the second close asks
      // again; the first watch went with the inner block, and this one gives the other answer.
      testing::ModalWatch discard(Answer("Не сохранять"));
      EndDesign(partner);
    }
    // The partner's copy is used because the file itself is deleted by the time the session has
    // finished.
    const std::string atEnd = partner.TemplateAtEnd();
    if (c.saved) {
      EXPECT_NE(atEnd.find("Заказы за год"), std::string::npos);
    } else {
      EXPECT_TRUE(atEnd == form) << atEnd.substr(0, 600);
    }
  }
}

TEST_F(DesignerFolder, AbortWithUnsavedEditsAsksAndCancelGoesOnDesigning) {
  std::ofstream(dir_.File("form.qpf"), std::ios::binary) << testing::OrdersTemplate();
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return session_->designWindow() != nullptr; }));
  EditCaption(session_->designWindow()->designer(), "title", "Заказы за год");
  {
    testing::ModalWatch cancel(Answer("Отмена"));
    // The button closes Form1, whose handler then tries to close the design window, and that is
    // what brings up the question.
    QTimer::singleShot(0, [this] { session_->form1()->Button->click(); });
    ASSERT_TRUE(WaitFor([&] { return !cancel.texts.isEmpty(); }));
    for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  EXPECT_FALSE(finished_);
  EXPECT_TRUE(session_->designWindow()->isVisible());
  EXPECT_TRUE(fs::exists(dir_.File("data.pfd")));  // nothing removed yet
  Partner partner(Sync());
  testing::ModalWatch discard(Answer("Не сохранять"));
  // The edit survived the cancel, so this close asks once more and needs the watch above.
  EndDesign(partner);
}

TEST_F(DesignerFolder, ThePartSwitcherEditsTheSecondPart) {
  // Both parts are built from the same content, so each has an item named "title"; only the main
  // table tells them apart.
  const std::string second =
      "\n <quillon-part main-table=\"Info\">" + OffGridContent() + "</quillon-part>";
  std::ofstream(dir_.File("form.qpf"), std::ios::binary) << OffGridTemplate(second);
  FormTemplate before;
  QString error;
  ASSERT_TRUE(LoadFormTemplate(QString::fromStdString(dir_.File("form.qpf")), before, error));
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return session_->designWindow() != nullptr; }));
  auto* parts = session_->designWindow()->findChild<QComboBox*>("parts");
  ASSERT_NE(parts, nullptr);
  ASSERT_EQ(parts->count(), 2);
  // Switching the part also changes what designer() returns, so the edit below goes to the second
  // part.
  parts->setCurrentIndex(1);
  EXPECT_EQ(session_->designWindow()->mainTable(), "Info");
  EditCaption(session_->designWindow()->designer(), "title", "Менеджеры");
  Partner partner(Sync());
  session_->Save();
  FormTemplate after;
  ASSERT_TRUE(LoadFormTemplate(QString::fromStdString(dir_.File("form.qpf")), after, error))
      << error.toStdString();
  ASSERT_EQ(after.moreParts.size(), 1);
  EXPECT_EQ(after.mainTable, "Orders");
  EXPECT_EQ(after.moreParts[0].mainTable, "Info");
  QString first, edited;
  // Each part is written out on its own, because a search in the whole document could not tell
  // which part got the new caption.
  QTextStream firstText(&first), editedText(&edited);
  after.content.save(firstText, 0);
  after.moreParts[0].content.save(editedText, 0);
  EXPECT_EQ(first.indexOf("Менеджеры"), -1);
  EXPECT_NE(edited.indexOf("Менеджеры"), -1);
  // Here the maps must be equal as a whole, so a length that was added or lost fails as well.
  EXPECT_TRUE(GeometryOf(after.moreParts[0].content) == GeometryOf(before.moreParts[0].content));
  EXPECT_TRUE(GeometryOf(after.content) == GeometryOf(before.content));
  parts->setCurrentIndex(0);  // back to the first part, its designer as it was
  EXPECT_EQ(session_->designWindow()->mainTable(), "Orders");
  EXPECT_NE(Item(session_->designWindow()->designer(), "title"), nullptr);
  EndDesign(partner);
}

TEST_F(DesignerFolder, ThePreviewShowsTheDesignAsItIsWithThePrintData) {
  const std::string form = testing::OrdersTemplate();
  std::ofstream(dir_.File("form.qpf"), std::ios::binary) << form;
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return session_->designWindow() != nullptr; }));
  EditCaption(session_->designWindow()->designer(), "title", "Заказы за год");
  // Taken before the preview, so that anything it adds to the folder shows up in the comparison
  // below.
  const std::vector<std::string> files = Files();
  int pages = 0;
  std::map<std::string, bool> found;
  // Held by pointer so that it can be dropped before the closing question, which gets a watch of
  // its own.
  auto watch = std::make_unique<testing::ModalWatch>([&](QWidget* modal) {
    auto* preview = qobject_cast<TPreviewForm*>(modal);
    // Any other modal window, such as an error box, is dismissed so that the test goes on; its
    // text then appears in the failure message below.
    if (!preview) return static_cast<QDialog*>(modal)->reject();
    ASSERT_NE(preview->pageView(), nullptr);
    pages = preview->pageView()->pageCount();
    // The first text exists only as an unsaved edit, so finding it shows that the preview was made
    // from the design on screen and not from form.qpf.
    for (const char* text : {"Заказы за год", "Товар 3", "ООО 'Ромашка'"})
      found[text] = preview->pageView()->find(QString::fromUtf8(text), true);
    preview->reject();
  });
  QAction* tool = nullptr;
  for (QAction* a : session_->designWindow()->findChild<QToolBar*>()->actions())
    if (a->text() == "Просмотр") tool = a;
  ASSERT_NE(tool, nullptr);
  // The preview runs modally inside trigger(), so pages and found are filled when it returns.
  tool->trigger();
  EXPECT_EQ(watch->seen, QStringList{"quillon::TPreviewForm"})
      << watch->texts.join("|").toStdString();
  watch.reset();
  // This also covers a preview that never opened: found would be empty and the loop below would
  // check nothing.
  EXPECT_EQ(pages, 1);
  for (const auto& [text, seen] : found) EXPECT_TRUE(seen) << text;
  EXPECT_EQ(Files(), files);                            // nothing left in the folder
  EXPECT_TRUE(ReadAll(dir_.File("form.qpf")) == form);  // a preview is no save
  // A preview leaves the modified mark alone, so the close below still asks about the edit.
  EXPECT_TRUE(session_->designWindow()->isModified());
  Partner partner(Sync());
  testing::ModalWatch discard(Answer("Не сохранять"));
  EndDesign(partner);
}

}  // namespace
}  // namespace quillon
