// One print form ready to be run: the template and the print data it is
// filled from. One run serves every output (preview, print, each export):
// they draw the pages through copies and leave them as they are.
#pragma once

#include <KReportRenderObjects>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "quillon/common/form_template.h"
#include "quillon/common/number_boxes.h"
#include "quillon/common/print_data_source.h"

class KReportPreRenderer;

namespace quillon {

// Tokens in texts replaced by the page's number and the number of pages of
// the whole document (the engine's own page numbers restart with each part
// of a template).
constexpr char kPageToken[] = "[Page]";
constexpr char kPagesToken[] = "[Pages]";
void ReplacePageTokens(ORODocument& document);

// The pages of one run (of every part of the template, in order); no pages
// for the empty report.
class RenderedReport {
 public:
  RenderedReport();
  RenderedReport(std::vector<std::unique_ptr<KReportPreRenderer>> runs, NumberBoxes numberBoxes);
  ~RenderedReport();
  ORODocument* document() const;
  int pageCount() const;
  // Whether the text box shows a number column's value as it is.
  bool IsNumber(const OROPrimitive* box) const { return numberBoxes_.count(box) > 0; }

 private:
  std::vector<std::unique_ptr<KReportPreRenderer>> runs_;
  std::unique_ptr<ORODocument> document_;
  NumberBoxes numberBoxes_;
};

struct PrintDataFiles {
  std::string dataFolder;       // ends with '/'
  std::string rowFolder;        // ends with '/'
  std::string dataFile;         // name inside dataFolder
  std::string descriptionFile;  // name inside dataFolder, made here
};

class ReportJob {
 public:
  // Extracts the description, loads variables and tables (row files in
  // rowFolder) and the template when it exists (none: the empty report).
  // Throws PrintDataError for the data; a template that cannot be read
  // throws TemplateError.
  static std::unique_ptr<ReportJob> Prepare(const PrintDataFiles& files,
                                            const QString& templatePath);
  ~ReportJob();

  bool dotMatrix() const { return dotMatrix_; }
  bool hasTemplate() const { return hasTemplate_; }
  const ReportData& data() const { return data_; }
  // The page of the first part, and a page setup for every part of the
  // runs that follow (the template file stays as it is).
  QPageLayout pageLayout() const;
  void SetPageLayout(const QPageLayout& layout);

  // Runs the report. On failure returns null and fills `errors` (Russian),
  // also when the engine reports success for a run that produced no page.
  // Message boxes the engine opens meanwhile are closed and their texts
  // added to `errors`.
  std::unique_ptr<RenderedReport> Render(QStringList& errors) const;

 private:
  ReportJob() = default;
  bool CheckExpressions(QStringList& errors) const;
  void CheckTotals(const FormPart& part, QStringList& errors) const;
  std::unique_ptr<KReportPreRenderer> RenderPart(const FormPart& part, NumberBoxes& numbers,
                                                 QStringList& errors) const;

  ReportData data_;
  FormTemplate form_;
  bool hasTemplate_ = false;
  bool dotMatrix_ = false;
};

// Call before the application object exists: report expressions are tiny
// and run once per row, so the script engine interprets them instead of
// compiling each (which costs more than it saves on long reports).
void ConfigureReportScripts();

class TemplateError : public std::runtime_error {
 public:
  explicit TemplateError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

}  // namespace quillon
