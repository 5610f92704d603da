#include "core/money.h"

#include "core/errors.h"
#include "core/money_format_notifier.h"
#include "core/text_normalize.h"

#include <QReadWriteLock>
#include <QRegularExpression>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxDecimals = 4;

QReadWriteLock& settingsLock()
{
    static QReadWriteLock lock;
    return lock;
}

MoneySettings& storedSettings()
{
    static MoneySettings settings;
    return settings;
}

int clampedDecimals(int decimals)
{
    return qBound(0, decimals, kMaxDecimals);
}

quint64 powerOfTen(int exponent)
{
    quint64 result = 1;
    for (int i = 0; i < exponent; ++i) {
        result *= 10;
    }
    return result;
}

// "#,##0" of a non-negative number, done by hand so the full unsigned range (the magnitude of
// the smallest qint64 included) prints correctly.
QString groupThousands(quint64 value)
{
    const QString digits = QString::number(value);
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += u',';
        }
        out += digits[i];
    }
    return out;
}

[[noreturn]] void throwInvalid(const QString& trimmed)
{
    throw ValidationException(u"Invalid amount: "_s + trimmed);
}

// Adds `digitText` (ASCII digits) to `value` * 10^digits, refusing anything past qint64.
bool appendDigits(quint64& value, QStringView digitText)
{
    constexpr auto kLimit = static_cast<quint64>(std::numeric_limits<qint64>::max());
    for (const QChar c : digitText) {
        const auto digit = static_cast<quint64>(c.unicode() - u'0');
        if (value > (kLimit - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    return true;
}

QString outOfRange(const QString& what)
{
    return what + u" is outside the supported range of amounts"_s;
}

// The shortest fixed-point text that reads back as `value` (finite, at least 0.25, below 2^53).
struct ShortestText {
    std::array<char, 64> buffer{};
    std::string_view text;

    explicit ShortestText(double value)
    {
        const std::to_chars_result done
            = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
        text = std::string_view(buffer.data(), static_cast<std::size_t>(done.ptr - buffer.data()));
    }

    std::string_view whole() const { return text.substr(0, text.find('.')); }
    // The digits after the point; empty for a whole number.
    std::string_view fraction() const
    {
        const std::size_t point = text.find('.');
        return point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    }
    int significantDigits() const
    {
        int digits = 0;
        bool leading = true;
        for (const char c : text) {
            if (c == '.' || (leading && c == '0')) {
                continue;
            }
            leading = false;
            ++digits;
        }
        return digits;
    }
};

// A double printed with this many significant digits has no shorter text: its last digits are
// the noise of binary arithmetic, not digits anybody typed.
constexpr int kNoiseDigits = std::numeric_limits<double>::max_digits10;

} // namespace

bool isMoneyInRange(qint64 amount)
{
    return amount > -kMoneyLimit && amount < kMoneyLimit;
}

void requireMoneyInRange(qint64 amount, const QString& what)
{
    if (!isMoneyInRange(amount)) {
        throw ValidationException(outOfRange(what));
    }
}

qint64 addMoney(qint64 a, qint64 b, const QString& what)
{
    requireMoneyInRange(a, what);
    requireMoneyInRange(b, what);
    const qint64 sum = a + b; // both below 10^13 in magnitude: cannot overflow
    requireMoneyInRange(sum, what);
    return sum;
}

MoneySettings currentMoneySettings()
{
    QReadLocker locker(&settingsLock());
    return storedSettings();
}

void setCurrentMoneySettings(const MoneySettings& settings)
{
    MoneySettings next = settings;
    next.decimals = clampedDecimals(settings.decimals);
    {
        QWriteLocker locker(&settingsLock());
        if (storedSettings() == next) {
            return;
        }
        storedSettings() = next;
    }
    // Outside the lock: a receiver on this thread reads the new settings at once.
    Q_EMIT MoneyFormatNotifier::instance().changed();
}

QString formatMoney(qint64 amount, bool withSymbol)
{
    return formatMoney(amount, currentMoneySettings(), withSymbol);
}

QString formatDeduction(qint64 amount)
{
    return amount > 0 ? QStringLiteral("-") + formatMoney(amount) : formatMoney(amount);
}

QString formatMoney(qint64 amount, const MoneySettings& settings, bool withSymbol)
{
    const int decimals = clampedDecimals(settings.decimals);
    const quint64 scale = powerOfTen(decimals);
    // Negating in unsigned arithmetic keeps the smallest qint64 representable.
    const quint64 magnitude = amount < 0 ? 0 - static_cast<quint64>(amount) : static_cast<quint64>(amount);

    QString number = groupThousands(magnitude / scale);
    if (decimals > 0) {
        number += u'.' + QString::number(magnitude % scale).rightJustified(decimals, u'0');
    }
    const QString sign = amount < 0 ? u"-"_s : QString();
    if (!withSymbol || settings.symbol.isEmpty()) {
        return sign + number;
    }
    if (settings.symbolAfter) {
        return sign + number + u' ' + settings.symbol;
    }
    return sign + settings.symbol + number;
}

qint64 parseMoney(const QString& text)
{
    return parseMoney(text, currentMoneySettings());
}

std::optional<qint64> parseOptionalMoney(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    try {
        return parseMoney(trimmed);
    } catch (const ValidationException&) {
        return std::nullopt;
    }
}

qint64 parseMoney(const QString& text, const MoneySettings& settings)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        throw ValidationException(u"Amount is required"_s);
    }
    QString cleaned = normalizeDigits(trimmed);
    cleaned.replace(u'\u066B', u'.');
    cleaned.replace(u'\u066C', u',');
    if (!settings.symbol.isEmpty()) {
        cleaned.remove(settings.symbol);
    }
    cleaned.remove(u',');
    cleaned.remove(u' ');

    // [0-9] rather than \d: other scripts' digits are not amounts.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(u"(-)?([0-9]*)(?:\\.([0-9]+))?"_s));
    const QRegularExpressionMatch match = pattern.match(cleaned);
    if (!match.hasMatch()) {
        throwInvalid(trimmed);
    }
    const bool negative = match.capturedLength(1) > 0;
    const QStringView whole = match.capturedView(2);
    const QStringView fraction = match.capturedView(3);
    if (whole.isEmpty() && fraction.isEmpty()) {
        throwInvalid(trimmed);
    }

    const int decimals = clampedDecimals(settings.decimals);
    quint64 value = 0;
    if (!appendDigits(value, whole)) {
        throwInvalid(trimmed);
    }
    // The kept fraction digits, padded with zeros; the first dropped digit decides the rounding.
    const QString kept = fraction.left(decimals).toString().leftJustified(decimals, u'0');
    if (!appendDigits(value, kept)) {
        throwInvalid(trimmed);
    }
    if (fraction.size() > decimals && fraction[decimals] >= u'5') {
        if (value == static_cast<quint64>(std::numeric_limits<qint64>::max())) {
            throwInvalid(trimmed);
        }
        value += 1;
    }
    if (value >= static_cast<quint64>(kMoneyLimit)) {
        throwInvalid(trimmed);
    }
    const auto signedValue = static_cast<qint64>(value);
    return negative ? -signedValue : signedValue;
}

qint64 roundMinorUnits(double value)
{
    // 2^63 is exactly representable; anything at or past it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(value) || std::abs(value) >= kLimit) {
        throw ValidationException(u"Invalid amount: "_s + QString::number(value, 'g', 17));
    }
    // From 2^52 on every double is a whole number, and the text below would need more room.
    constexpr double kAllWhole = 4503599627370496.0;
    const double magnitude = std::abs(value);
    if (magnitude >= kAllWhole) {
        return static_cast<qint64>(value);
    }
    // Nearer to 0 than to any half: the text of a tiny value would be long and say nothing.
    if (magnitude < 0.25) {
        return 0;
    }
    const ShortestText digits(magnitude);
    quint64 whole = 0;
    std::from_chars(digits.whole().data(), digits.whole().data() + digits.whole().size(), whole);
    const std::string_view fraction = digits.fraction();
    bool up = !fraction.empty() && fraction.front() >= '5';
    if (!up && digits.significantDigits() >= kNoiseDigits) {
        // One step below a half that the arithmetic missed: the next double up is that half.
        const double next = std::nextafter(magnitude, kLimit);
        up = next - std::floor(next) == 0.5;
    }
    const auto rounded = static_cast<qint64>(whole + (up ? 1 : 0));
    return value < 0 ? -rounded : rounded;
}

} // namespace zavod
