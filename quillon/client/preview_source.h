// What the preview window shows, prints and exports: a report built here
// (run anew for every output) or a PDF prepared by the server.
#pragma once

#include <QString>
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
};

std::unique_ptr<PreviewSource> MakeReportSource(const ReportJob& job, const QString& title);
std::unique_ptr<PreviewSource> MakePdfSource(const QByteArray& pdf, const QString& title);

}  // namespace quillon
