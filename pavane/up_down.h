// A pair of small arrow buttons beside a number field. The buttons never take
// the keyboard focus; whoever handles their clicks decides where focus goes.
#pragma once

#include <QWidget>

namespace pavane {

class UpDown : public QWidget {
  Q_OBJECT
 public:
  explicit UpDown(const QString& name, QWidget* parent = nullptr);

 signals:
  void up();
  void down();
};

}  // namespace pavane
