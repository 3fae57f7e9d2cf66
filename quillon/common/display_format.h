// Display formats of report values: numbers with a fixed count of decimals,
// the thousands separator and the decimal sign of the locale; dates in a
// pattern with the locale's month names. The locale is the one the
// workstation's numbers follow (LC_ALL, LC_NUMERIC, LANG).
#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

namespace quillon {

QLocale ReportLocale();

// `value`: a number, or a text that is one (the workstation's decimal
// separator or '.'); any other text is returned as it is.
QString FormatNumber(const QVariant& value, int decimals, const QLocale& locale);
// `value`: a date as "yyyy-MM-dd", "dd.MM.yyyy" or "yyyyMMdd" (a time after
// it is ignored); `pattern` as in "dd.MM.yyyy", "d MMMM yyyy". Any other
// text is returned as it is.
QString FormatDate(const QVariant& value, const QString& pattern, const QLocale& locale);

}  // namespace quillon
