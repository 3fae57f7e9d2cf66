/*
 * Builds a column of two auto-repeating arrow buttons and forwards their clicks as the widget's
 * own up and down signals; it keeps no number itself.
 */
#include "pavane/up_down.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace pavane {

UpDown::UpDown(const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(name);
  setFocusPolicy(Qt::NoFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto make = [&](Qt::ArrowType arrow, const char* suffix) {
    auto* button = new QToolButton(this);
    // The suffix keeps the two names apart: "copies" gives "copiesUp" and "copiesDown".
    button->setObjectName(name + QLatin1String(suffix));
    button->setArrowType(arrow);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setFixedSize(16, 11);
    column->addWidget(button);
    return button;
  };
  connect(make(Qt::UpArrow, "Up"), &QToolButton::clicked, this, &UpDown::up);
  connect(make(Qt::DownArrow, "Down"), &QToolButton::clicked, this, &UpDown::down);
}

}  // namespace pavane
