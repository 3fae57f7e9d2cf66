#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <KReportDataSource>
#include <KReportDesigner>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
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
#include "tests/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// A partner process stand-in: answers "6" to every new "1" or "0".
class Partner {
 public:
  explicit Partner(std::string path) : path_(std::move(path)) {
    thread_ = std::thread([this] {
      while (!stop_) {
        const auto state = ReadSyncState(path_);
        if (state == '1' || state == '0') {
          std::lock_guard<std::mutex> lock(mutex_);
          seen_ += *state;
          WriteSyncState(path_, '6');
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~Partner() {
    stop_ = true;
    thread_.join();
  }
  std::string Seen() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  std::string path_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string seen_;
  std::thread thread_;
};

class DesignerFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_.File("QuillonDesigner.inf"), std::ios::binary) << "6.4";
    testing::OrdersData(3).Write(dir_.File("data.pfd"));
    session_ = std::make_unique<DesignerSession>(
        *DesignerArgs::Parse({"data.pfd", "form.qpf", "5.4"}), dir_.path() + "/");
    connect();
  }
  void connect() {
    QObject::connect(session_.get(), &DesignerSession::finished, [this] { finished_ = true; });
  }
  // Runs events until the condition holds (or a minute has passed).
  template <typename F>
  static bool WaitFor(F condition) {
    for (int i = 0; i < 1200 && !condition(); ++i)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir_.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Sync() const { return dir_.File("PFDesign.rsl"); }
  // Ends the design work: the window closes, the partner acknowledges "0".
  void EndDesign(Partner& partner) {
    QTimer::singleShot(0, [this] { session_->designWindow()->close(); });
    ASSERT_TRUE(WaitFor([&] { return finished_; }));
    EXPECT_NE(partner.Seen().find('0'), std::string::npos);
  }
  tests::TempDir dir_;
  std::unique_ptr<DesignerSession> session_;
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
  for (const char* f :
       {"Client", "Sum", "Orders.Note", "Orders.@count", "Info.Manager", "Шапка.Org"})
    EXPECT_TRUE(fields.contains(f)) << f << " in " << fields.join(",").toStdString();
  // Totals of the main table's number columns, none of its text columns.
  for (const char* f : {"=sum('Sum')", "=avg('Qty')", "=sum('Sum', 'page')",
                        "=sum('Sum', 'report')", "=running('Qty')"})
    EXPECT_TRUE(fields.contains(f)) << f << " in " << fields.join(",").toStdString();
  EXPECT_FALSE(fields.contains("=sum('Client')"));
  EXPECT_TRUE(fs::exists(dir_.File("PFDataBase/Orders.db")));
  EXPECT_TRUE(fs::exists(dir_.File("PFDataBase/Info.db")));
  EXPECT_TRUE(fs::exists(dir_.File("PFDesignIni.ini")));
  Partner partner(Sync());
  EndDesign(partner);
  EXPECT_EQ(Files(), std::vector<std::string>{"QuillonDesigner.inf"});
}

TEST_F(DesignerFolder, EverySaveWritesTheTemplateAndSignalsOne) {
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return session_->designWindow() != nullptr; }));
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
  session_->Save();
  EXPECT_EQ(partner.Seen(), "11");
  EndDesign(partner);
  EXPECT_FALSE(fs::exists(dir_.File("form.qpf")));  // the template goes too when the program ends
}

TEST_F(DesignerFolder, APartnerHoldingTheFileMakesTheSaveFailWithItsMessage) {
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return session_->designWindow() != nullptr; }));
  std::ofstream(Sync()) << "6";
  const int fd = ::open(Sync().c_str(), O_WRONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  testing::ModalWatch watch([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
  session_->Save();
  ::close(fd);
  ASSERT_TRUE(WaitFor([&] { return !watch.texts.isEmpty(); }));
  EXPECT_EQ(watch.texts,
            QStringList{
                "Сохранение не выполнено! Не удается создать файл для синхронизации с сервером."});
  EXPECT_TRUE(fs::exists(dir_.File("form.qpf")));
  EXPECT_FALSE(session_->form2()->isVisible());
  EXPECT_TRUE(session_->designWindow()->isVisible());
  Partner partner(Sync());
  EndDesign(partner);
}

TEST_F(DesignerFolder, AbortOnForm2LeavesTheTemplateSavedAndTheDesignerOpen) {
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return session_->designWindow() != nullptr; }));
  std::ofstream(Sync()) << "6";  // an earlier acknowledgement does not count
  QTimer::singleShot(500, [this] {
    EXPECT_TRUE(session_->form2()->isVisible());
    EXPECT_EQ(ReadSyncState(Sync()), '1');
    session_->form2()->Button->click();
  });
  session_->Save();
  EXPECT_FALSE(session_->form2()->isVisible());
  EXPECT_TRUE(fs::exists(dir_.File("form.qpf")));
  EXPECT_TRUE(session_->designWindow()->isVisible());
  Partner partner(Sync());
  EndDesign(partner);
}

TEST_F(DesignerFolder, ASaveKeepsTheTemplatesFurtherParts) {
  std::string form = testing::OrdersTemplate();
  form.insert(form.rfind("</quillon-form>"),
              "<quillon-part main-table=\"Info\">" + testing::OrdersContent() + "</quillon-part>");
  std::ofstream(dir_.File("form.qpf")) << form;
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return session_->designWindow() != nullptr; }));
  Partner partner(Sync());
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
  data.main = "DotMatrix=+\r\n";
  data.Write(dir_.File("data.pfd"));
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return session_->designWindow() != nullptr; }));
  QStringList notes;
  for (QLabel* label : session_->designWindow()->findChildren<QLabel*>()) notes << label->text();
  EXPECT_TRUE(notes.join("\n").contains(
      "матричного принтера: текст печатается по сетке 10 знаков и 6 строк на дюйм, 66"))
      << notes.join("|").toStdString();
  Partner partner(Sync());
  EndDesign(partner);
}

TEST_F(DesignerFolder, VersionProblemEndsBeforeAnyFileIsTouched) {
  std::ofstream(dir_.File("QuillonDesigner.inf"), std::ios::binary) << "6.4\n";
  testing::ModalWatch watch([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
  session_->Start();
  ASSERT_TRUE(WaitFor([&] { return finished_; }));
  ASSERT_EQ(watch.texts.size(), 1);
  EXPECT_TRUE(watch.texts[0].contains("требуется версия \"6.4\n\""));
  EXPECT_EQ(Files(), (std::vector<std::string>{"QuillonDesigner.inf", "data.pfd"}));
}

}  // namespace
}  // namespace quillon
