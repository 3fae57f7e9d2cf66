// What the preview window shows, prints and exports: a report built here
// (run anew for every output) or a PDF prepared by the server.
#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QString>
#include <functional>
#include <memory>

#include "quillon/common/page_document.h"

class QWidget;

namespace quillon {

class PageView;
class ReportJob;

class PreviewSource {
 public:
  virtual ~PreviewSource() = default;
  virtual PageView* CreateView(QWidget* parent, QString& error) = 0;
  // Through the print dialog; false with `error` empty when cancelled.
  virtual bool Print(QWidget* parent, QString& error) = 0;
  virtual bool WritePdf(const QString& path, QString& error) = 0;
  virtual bool Pages(PageDocument& pages, QString& error) = 0;
  // The page the report is laid out on; false when it cannot be changed
  // (a report prepared by the server).
  virtual bool PageLayout(QPageLayout&) const { return false; }
  // A page setup: the views, prints and exports made after it use it.
  virtual void SetPageLayout(const QPageLayout&) {}
  // The report as a file in a format (index into kReportFormats): PDF
  // through WritePdf, the others from Pages.
  virtual bool Export(int format, const QString& path, const QString& title, QString& error);
};

std::unique_ptr<PreviewSource> MakeReportSource(ReportJob& job, const QString& title);
// `fetch`, when given, gets the report from the server in another format
// (index into kReportFormats) for an export, instead of reading the PDF's
// text; false with the reasons in `error`.
using FormatFetch = std::function<bool(int format, QByteArray& report, QString& error)>;
std::unique_ptr<PreviewSource> MakePdfSource(const QByteArray& pdf, const QString& title,
                                             FormatFetch fetch = {});

}  // namespace quillon
