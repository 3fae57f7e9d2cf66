// Which text boxes of a run show a value of a number column as it is: the
// report engine's field item asks the data source for its value and adds
// its text box to the page right after, so the box that follows a number
// column's value on the page, with that value as its text, shows it. The
// exports make number cells of those boxes only.
#pragma once

#include <QString>
#include <unordered_set>

class KReportPreRenderer;
class OROPage;
class OROPrimitive;

namespace quillon {

using NumberBoxes = std::unordered_set<const OROPrimitive*>;

class NumberBoxTracker {
 public:
  NumberBoxTracker(KReportPreRenderer& renderer, NumberBoxes& boxes)
      : renderer_(renderer), boxes_(boxes) {}

  // A number column's value was asked for (the item that asked adds its box
  // next).
  void Asked(const QString& text);
  // Before anything else happens in the run: the box that followed the last
  // value asked for, if any, is recorded.
  void Settle();

 private:
  KReportPreRenderer& renderer_;
  NumberBoxes& boxes_;
  OROPage* page_ = nullptr;
  int count_ = 0;
  QString text_;
};

}  // namespace quillon
