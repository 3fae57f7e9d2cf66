/*
 * Loads a print form with its data and runs it through the KReport engine. Prepare reads the files
 * into a job; Render checks the expressions, gives each part of the template a pre-renderer of its
 * own and hands the finished runs to RenderedReport, which joins their pages into one document and
 * fills in the page numbers. Number boxes from all parts are collected in one set along the way.
 * Problems in the template's expressions or in a run are added to the caller's error list, while
 * Prepare throws.
 */
#include "quillon/common/report_job.h"

#include <KReportPreRenderer>
#include <KReportScriptHandler>
#include <QApplication>
#include <QFileInfo>
#include <QJSEngine>
#include <QMessageBox>
#include <QQmlEngine>
#include <QTimer>
#include <algorithm>

#include "quillon/common/number_text.h"
#include "quillon/common/page_style.h"
#include "quillon/common/report_header_first.h"
#include "quillon/common/totals_script.h"

namespace quillon {
namespace {

// Closes every modal box that opens while it lives (the engine shows script
// errors in modal boxes that would stop an unattended run) and keeps their
// texts.
class ModalBoxGuard {
 public:
  // The timer fires inside the nested event loop of a modal box, the only code that gets to run
  // while the engine waits for the box. `texts` is held by reference and must outlive the guard.
  explicit ModalBoxGuard(QStringList& texts) : texts_(texts) {
    timer_.setInterval(0);  // runs as soon as a modal loop handles events
    QObject::connect(&timer_, &QTimer::timeout, [this] { CloseModal(); });
    timer_.start();
  }

 private:
  // Handles one window per tick, so boxes opened one after another are closed in turn. A modal
  // window that is no message box leaves its title instead of a text.
  void CloseModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal))
      texts_ << box->text();
    else
      texts_ << modal->windowTitle();
    qWarning("quillon: closed a message box of the report engine: %s", qPrintable(texts_.last()));
    modal->close();
  }

  QStringList& texts_;
  QTimer timer_;
};

// Items the engine draws while the run goes on (no item drawn later, which
// would still refer to its section).
bool OnlyImmediateItems(const QDomElement& content) {
  static const QStringList immediate = {"report:label", "report:field", "report:text",
                                        "report:line",  "report:check", "report:image"};
  // Walks the body through a queue, going down only into sections, details and groups. Any other
  // "report:" element that is not in the list above answers no, so an unfamiliar kind of item
  // switches pruning off, and elements with other prefixes are ignored.
  QList<QDomElement> pending{content.firstChildElement("report:body")};
  while (!pending.isEmpty()) {
    const QDomElement e = pending.takeFirst();
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
      const QString tag = c.tagName();
      if (tag == "report:section" || tag == "report:detail" || tag == "report:group")
        pending << c;
      else if (!immediate.contains(tag) && tag.startsWith("report:"))
        return false;
    }
  }
  return true;
}

// Keeps a long run small: the engine keeps a copy of every section's items
// besides the pages, which no output reads, and fills every section with a
// background rectangle, which is invisible when it is white and unbordered.
class RunPruner {
 public:
  explicit RunPruner(KReportPreRenderer& renderer) : renderer_(renderer) {}
  void operator()() {
    ORODocument* doc = renderer_.document();
    if (!doc) return;
    while (doc->sectionCount() > 0)
      delete doc->section(0);  // the section leaves the document itself
    // Goes on at the page that was last when the previous call ended. After a call with 3 pages
    // scanned_ is 2, so a call with 5 pages looks at pages 2 to 4. A document without pages leaves
    // -1, which max() lifts back to 0.
    for (int p = std::max(0, scanned_); p < doc->pageCount(); ++p) {
      OROPage* page = doc->page(p);
      // Runs backwards, so that taking a rectangle out does not shift the items still to be
      // visited.
      for (int i = page->primitiveCount() - 1; i >= 0; --i) {
        auto* rect = dynamic_cast<ORORect*>(page->primitive(i));
        if (rect && rect->pen().style() == Qt::NoPen &&
            (rect->brush().color() == Qt::white || rect->brush().color().alpha() == 0)) {
          page->takePrimitive(rect);
          delete rect;
        }
      }
    }
    scanned_ = doc->pageCount() - 1;  // the last page still grows
  }

 private:
  KReportPreRenderer& renderer_;
  int scanned_ = 0;
};

constexpr int kPruneRows = 256;

}  // namespace

void ConfigureReportScripts() {
  // A value already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QV4_FORCE_INTERPRETER")) qputenv("QV4_FORCE_INTERPRETER", "1");
}

RenderedReport::RenderedReport() : document_(std::make_unique<ORODocument>()) {}

// The pages are moved, not copied, because numberBoxes_ is looked up by the address of the boxes
// on them. The runs are kept for as long as the pages live.
RenderedReport::RenderedReport(std::vector<std::unique_ptr<KReportPreRenderer>> runs,
                               NumberBoxes numberBoxes)
    : runs_(std::move(runs)),
      document_(std::make_unique<ORODocument>()),
      numberBoxes_(std::move(numberBoxes)) {
  // The pages of every part move into one document of ours, in order.
  for (const auto& run : runs_) {
    ORODocument* part = run->document();
    // Title and page layout come from the first part. RenderPart refuses a run without pages, so
    // later parts find the document already filled.
    if (document_->pageCount() == 0) {
      document_->setTitle(part->title());
      document_->setPageLayout(part->pageLayout());
    }
    // Taking page 0 until none is left keeps the order. The page is detached from its old document
    // before ours takes it.
    while (part->pageCount() > 0) {
      OROPage* page = part->page(0);
      part->takePage(page);
      page->setDocument(nullptr);
      document_->addPage(page);
    }
  }
  // Has to wait until all parts are in: for parts of 2 and 3 pages, the second part's first page
  // is number 3 of 5.
  ReplacePageTokens(*document_);
}

RenderedReport::~RenderedReport() {
  document_.reset();  // the pages before the runs that made them
}

ORODocument* RenderedReport::document() const { return document_.get(); }
int RenderedReport::pageCount() const { return document_->pageCount(); }

void ReplacePageTokens(ORODocument& document) {
  const QString total = QString::number(document.pageCount());
  for (int p = 0; p < document.pageCount(); ++p) {
    OROPage* page = document.page(p);
    const QString number = QString::number(p + 1);
    for (int i = 0; i < page->primitiveCount(); ++i) {
      auto* box = dynamic_cast<OROTextBox*>(page->primitive(i));
      if (!box || !box->text().contains('[')) continue;
      QString text = box->text();
      // The closing bracket keeps the two tokens apart, as "[Page]" does not occur within
      // "[Pages]", so the order of the replacements does not matter.
      text.replace(kPageToken, number).replace(kPagesToken, total);
      box->setText(text);
    }
  }
}

ReportJob::~ReportJob() = default;

// The description is extracted first because the flag, the tables and the variables are all read
// with its file name. The job is owned from the start, so an exception from any step frees it.
std::unique_ptr<ReportJob> ReportJob::Prepare(const PrintDataFiles& files,
                                              const QString& templatePath) {
  std::unique_ptr<ReportJob> job(new ReportJob);
  ExtractDescription(files.dataFolder, files.dataFile, files.descriptionFile);
  job->dotMatrix_ = ReadDotMatrixFlag(files.dataFolder, files.descriptionFile);
  job->data_.tables = LoadReportTables(files.dataFolder, files.rowFolder, files.dataFile,
                                       files.descriptionFile, "", SystemDecimalSeparator());
  // A missing template is no error: hasTemplate_ stays false and Render returns a document without
  // pages. One that exists but cannot be loaded throws.
  if (QFileInfo::exists(templatePath)) {
    QString error;
    if (!LoadFormTemplate(templatePath, job->form_, error)) throw TemplateError(error);
    job->hasTemplate_ = true;
    for (const FormPart& part : job->form_.Parts()) UprightLandscapePage(part.content);
  }
  job->data_.variables = LoadReportVariables(files.dataFolder, files.descriptionFile);
  return job;
}

QPageLayout ReportJob::pageLayout() const { return PageLayoutOf(form_.content); }

void ReportJob::SetPageLayout(const QPageLayout& layout) {
  // The parts are const, but a QDomElement refers to shared nodes, so the new page style reaches
  // the template in memory that later runs use.
  for (const FormPart& part : form_.Parts()) SetPageStyle(part.content, layout);
}

// Gathers the errors of all parts instead of stopping at the first. `errors` should arrive empty,
// since an entry already in it makes the result false.
bool ReportJob::CheckExpressions(QStringList& errors) const {
  // Expressions ("=...") of the items, compiled but not run by a private
  // engine: a syntax error would otherwise stop the engine's script.
  QJSEngine engine;
  for (const FormPart& part : form_.Parts()) CheckTotals(part, errors);
  for (const FormPart& part : form_.Parts()) {
    for (const QDomElement& e : ExpressionItems(part.content)) {
      const QString source = e.attribute("report:item-data-source");
      // "=a + 1" becomes "(function(){ return (a + 1); })". Evaluating that only creates the
      // function, so syntax errors show up while names this engine does not know, such as the
      // total functions, do no harm.
      const QJSValue result = engine.evaluate("(function(){ return (" + source.mid(1) + "); })");
      if (result.isError())
        errors << QStringLiteral("Ошибка в выражении \"%1\" объекта %2: %3")
                      .arg(source, e.attribute("report:name"), result.toString());
    }
  }
  return errors.isEmpty();
}

void ReportJob::CheckTotals(const FormPart& part, QStringList& errors) const {
  // Built only to look up the main table's columns and name; no report runs on it.
  const PrintDataSource probe(data_, part.mainTable);
  const QStringList groups = GroupColumns(part.content);
  for (const TotalUse& use : TotalsUsed(part.content)) {
    if (probe.MainColumn(use.field) < 0)
      errors << QStringLiteral(
                    "Итог по полю \"%1\", которого нет в таблице %2, в выражении \"%3\" объекта %4")
                    .arg(use.field, probe.sourceName(), use.expression, use.item);
    // An empty scope passes. Otherwise it must be one of the three fixed words or a grouping
    // column of this part, in any letter case.
    const QString scope = use.scope.toCaseFolded();
    if (!scope.isEmpty() && scope != "report" && scope != "page" && scope != "running" &&
        !groups.contains(use.scope, Qt::CaseInsensitive))
      errors << QStringLiteral(
                    "Итог \"%1\" в выражении \"%2\" объекта %3: ожидается \"report\", \"page\", "
                    "\"running\" или поле группы (%4)")
                    .arg(use.scope, use.expression, use.item, groups.join(", "));
  }
}

// The tracker, the totals object and the pruner are locals that the source and the engine refer to
// during the run, so they have to live until generateDocument returns. Returns null after adding
// to `errors` when the part fails.
std::unique_ptr<KReportPreRenderer> ReportJob::RenderPart(const FormPart& part,
                                                          NumberBoxes& numbers,
                                                          QStringList& errors) const {
  auto renderer = std::make_unique<KReportPreRenderer>(ReportHeaderFirst(part.content));
  if (!renderer->isValid()) {
    errors << QStringLiteral("Шаблон не является отчётом");
    return nullptr;
  }
  renderer->setName("Quillon");
  auto* source = new PrintDataSource(data_, part.mainTable);
  // The tracker outlives the source, which the engine deletes when the run ends.
  NumberBoxTracker tracker(*renderer, numbers);
  source->setNumberTracker(&tracker);
  QStringList totalFields;
  for (const TotalUse& use : TotalsUsed(part.content)) totalFields << use.field;
  KReportPreRenderer* run = renderer.get();
  // The page count is asked for while the run goes on, and is 0 until the engine has made its
  // document.
  source->setTotals(totalFields, GroupColumns(part.content),
                    [run] { return run->document() ? run->document()->pageCount() : 0; });
  // The script functions of totals, defined when the engine's script
  // handler exists.
  TotalsScript totals(*source);
  QQmlEngine::setObjectOwnership(&totals,
                                 QQmlEngine::CppOwnership);  // not the script engine's to delete
  renderer->registerScriptObject(&totals, TotalsScript::kName);
  // The script handler does not exist yet at this point, so the functions are defined from a hook
  // that the source calls as the run starts.
  source->setStartHook([run] {
    if (run->scriptHandler()) run->scriptHandler()->evaluate(TotalsScript::Functions());
  });
  RunPruner prune(*renderer);
  // Pruning deletes sections in the middle of a run, which is allowed only if no item drawn later
  // still refers to one.
  const bool pruning = OnlyImmediateItems(part.content);
  if (pruning) source->setRowHook(kPruneRows, [&prune] { prune(); });
  renderer->setDataSource(source);
  bool generated;
  QStringList boxes;
  try {
    // Lives only for this block, so modal windows are closed during the run and left alone
    // afterwards.
    ModalBoxGuard guard(boxes);
    generated = renderer->generateDocument();
  } catch (const std::exception& e) {
    errors << QString::fromStdString(e.what());
    return nullptr;
  }
  tracker.Settle();
  // Clears what has come since the last row hook, including the last page, which is now complete.
  if (pruning && generated) prune();
  errors << boxes;
  if (!generated || !renderer->document() || renderer->document()->pageCount() == 0) {
    errors << QStringLiteral("Отчёт не построен: нет ни одной страницы");
    return nullptr;
  }
  // A box means the engine reported a problem, so the run counts as failed even if it produced
  // pages.
  if (!boxes.isEmpty()) return nullptr;
  return renderer;
}

// One failing part fails the whole report, and the parts already run are dropped. Without a
// template there is nothing to check, and the empty report is a success.
std::unique_ptr<RenderedReport> ReportJob::Render(QStringList& errors) const {
  if (!hasTemplate_) return std::make_unique<RenderedReport>();
  if (!CheckExpressions(errors)) return nullptr;
  std::vector<std::unique_ptr<KReportPreRenderer>> runs;
  NumberBoxes numbers;
  for (const FormPart& part : form_.Parts()) {
    auto run = RenderPart(part, numbers, errors);
    if (!run) return nullptr;
    runs.push_back(std::move(run));
  }
  return std::make_unique<RenderedReport>(std::move(runs), std::move(numbers));
}

}  // namespace quillon
