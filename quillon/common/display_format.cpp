/*
 * Turns report values into display text. ReportLocale picks a locale from the environment, and
 * FormatNumber and FormatDate format with the locale passed to them, falling back to the value's
 * own text when it gives no finite number or valid date.
 */
#include "quillon/common/display_format.h"

#include <QDate>
#include <cmath>

#include "quillon/common/number_text.h"

namespace quillon {

QLocale ReportLocale() {
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const QString value = qEnvironmentVariable(name);
    // The first variable that is set wins, without its encoding or modifier: "ru_RU.UTF-8" gives
    // "ru_RU".
    if (!value.isEmpty()) return QLocale(value.section('.', 0, 0).section('@', 0, 0));
  }
  return QLocale::c();
}

QString FormatNumber(const QVariant& value, int decimals, const QLocale& locale) {
  std::optional<double> number;
  if (value.type() == QVariant::Double || value.type() == QVariant::Int ||
      value.type() == QVariant::LongLong) {
    number = value.toDouble();
  } else {
    const std::string text = value.toString().toStdString();
    number = ParseLocaleNumber(text, SystemDecimalSeparator());
    if (!number) number = ParseLocaleNumber(text, '.');
  }
  if (!number || !std::isfinite(*number)) return value.toString();
  // The count of decimals is held to 0..15, so -1 prints none.
  return locale.toString(*number, 'f', std::max(0, std::min(decimals, 15)));
}

QString FormatDate(const QVariant& value, const QString& pattern, const QLocale& locale) {
  const QString text = value.toString().trimmed();
  const QString day = text.section(QRegExp("[ T]"), 0, 0);
  QDate date;
  for (const char* format : {"yyyy-MM-dd", "dd.MM.yyyy", "yyyyMMdd"}) {
    date = QDate::fromString(day, format);
    if (date.isValid()) break;
  }
  return date.isValid() ? locale.toString(date, pattern) : value.toString();
}

}  // namespace quillon
