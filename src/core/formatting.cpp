/*
 * Turns numbers and times into display text. Fractional quantities are written with Qt's number
 * formatting and mostly lose their trailing zeros afterwards, while times are converted to local
 * time before any part is read. Fixed date patterns use the C locale, so the interface language
 * cannot alter them; month names and the AM/PM mark do consult it.
 */
#include "core/formatting.h"

#include "core/text_normalize.h"
#include "core/translations.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QLocale& englishNumbers()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

bool isWhole(double value)
{
    // The finite check is needed because truncating infinity gives infinity again, which would
    // pass as whole.
    return std::isfinite(value) && std::trunc(value) == value;
}

// Drops trailing "0"s of a fraction and then a trailing ".". A "-" left in front of nothing
// but zeros (a tiny negative number) is dropped as well: "-0" is not a quantity anyone typed.
QString withoutTrailingZeros(QString text)
{
    // Without a point the zeros are significant: "100" must not shrink to "1".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0')) {
            text.chop(1);
        }
        if (text.endsWith(u'.')) {
            text.chop(1);
        }
    }
    // With three decimals -0.0001 is written "-0.000", which the steps above cut to "-0".
    if (text == u"-0"_s) {
        return u"0"_s;
    }
    return text;
}

QString wholeDigits(double value)
{
    // + 0.0 turns a negative zero into zero.
    return QString::number(value + 0.0, 'f', 0);
}

QString resolvedLanguage(const std::optional<QString>& language)
{
    return language ? *language : AppTranslations::instance().currentLanguage();
}

} // namespace

QString formatInteger(qint64 value)
{
    return englishNumbers().toString(value);
}

QString formatGroupedQty(double value)
{
    return withoutTrailingZeros(englishNumbers().toString(value, 'f', 3));
}

QString trUnitCount(const QString& stem, double units)
{
    const QString text = formatGroupedQty(units);
    const double whole = std::round(units);
    // The tolerance matches the three decimals shown: 2.0003 is displayed as "2", so it must also
    // take the plural form for 2. The upper bound keeps the cast within qint64. NaN and infinities
    // fail the comparison and take the "other" form.
    if (std::abs(units - whole) < 0.0005 && std::abs(whole) < 1e15) {
        return trPlural(stem, static_cast<qint64>(whole), {}, text);
    }
    return trKey(stem + QStringLiteral(".other"), {{QStringLiteral("count"), text}});
}

QString formatQuantity(double value)
{
    if (isWhole(value)) {
        return wholeDigits(value);
    }
    return withoutTrailingZeros(QString::number(value, 'f', 3));
}

QString plainQtyText(double value)
{
    if (isWhole(value)) {
        return wholeDigits(value);
    }
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString joinVariantName(const QString& name, const std::optional<QString>& variantName)
{
    if (variantName && !variantName->isEmpty()) {
        return name + u" — "_s + *variantName;
    }
    return name;
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

QString formatDate(const QDateTime& time)
{
    return QLocale::c().toString(time.toLocalTime(), u"dd/MM/yyyy"_s);
}

QString formatDateCompact(const QDateTime& time)
{
    return QLocale::c().toString(time.toLocalTime(), u"yyyyMMdd"_s);
}

QString localizedDateFormat(const QString& pattern, const QDate& date)
{
    const QString language = AppTranslations::instance().currentLanguage();
    const QLocale named(language);
    // QLocale falls back to "C" for a code it does not know; the default locale then decides.
    const QLocale locale = language.isEmpty() || named.language() == QLocale::C ? QLocale() : named;
    // Arabic locales write Arabic-Indic digits; the program shows ASCII ones everywhere.
    return normalizeDigits(locale.toString(date, pattern));
}

QString formatDateTime(const QDateTime& time)
{
    return QLocale::c().toString(time.toLocalTime(), u"dd/MM/yyyy HH:mm"_s);
}

QString formatTime12h(const QDateTime& time, const std::optional<QString>& language)
{
    const QTime local = time.toLocalTime().time();
    // Hours 0 and 12 both leave remainder 0 and are shown as 12: 00:05 reads "12:05" and 13:05
    // reads "01:05".
    const int hour12 = local.hour() % 12 == 0 ? 12 : local.hour() % 12;
    return twoDigits(hour12) + u':' + twoDigits(local.minute()) + u' ' + amPmMark(time, language);
}

QString formatDateTime12h(const QDateTime& time, const std::optional<QString>& language)
{
    return formatDate(time) + u' ' + formatTime12h(time, language);
}

QString amPmMark(const QDateTime& time, const std::optional<QString>& language)
{
    const bool morning = time.toLocalTime().time().hour() < 12;
    // Only the exact code "ar" selects the Arabic letters; any other code gets AM or PM.
    if (resolvedLanguage(language) == u"ar"_s) {
        return morning ? u"\u0635"_s : u"\u0645"_s;
    }
    return morning ? u"AM"_s : u"PM"_s;
}

QDateTime startOfDay(const QDateTime& time)
{
    // The date is taken after the conversion to local time, because the UTC date can be a
    // different day. QDate::startOfDay also handles a day whose midnight is skipped by a clock
    // change, giving its first valid moment.
    return time.toLocalTime().date().startOfDay(Qt::LocalTime).toUTC();
}

QDateTime endOfDay(const QDateTime& time)
{
    const QDate day = time.toLocalTime().date();
    // The last instant that the three fraction digits of a stored time can express, so it serves
    // as an inclusive upper bound for the day.
    return QDateTime(day, QTime(23, 59, 59, 999), Qt::LocalTime).toUTC();
}

} // namespace zavod
