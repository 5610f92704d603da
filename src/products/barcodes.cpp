/*
 * Checks, completes and generates EAN-13 codes. The check digit is computed in one place,
 * ean13CheckDigit, which validation and generation both use, so a generated code passes
 * isValidEan13. The text is tested for length and digits before any arithmetic is done on its
 * characters.
 */
#include "products/barcodes.h"

#include <QRandomGenerator>

#include <limits>
#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// One digit 0..9 with every value equally likely: draws above the largest multiple of ten are
// thrown away, since taking the remainder of those would favour the low digits.
int uniformDigit(QRandomGenerator& random)
{
    // The limit is 4294967290, itself a multiple of ten. The values 0 to 4294967289 hold each last
    // digit equally often, so the limit and the five values above it are drawn again.
    constexpr quint32 kLimit = std::numeric_limits<quint32>::max() - std::numeric_limits<quint32>::max() % 10;
    quint32 value = random.generate();
    while (value >= kLimit) {
        value = random.generate();
    }
    return static_cast<int>(value % 10);
}

QChar digitChar(int digit)
{
    return QChar(static_cast<char16_t>(u'0' + digit));
}

bool isTwelveDigits(const QString& text)
{
    return text.size() == kEan13Length - 1 && isAllDigits(text);
}

} // namespace

bool isAllDigits(const QString& text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

int ean13CheckDigit(const QString& digits12)
{
    if (!isTwelveDigits(digits12)) {
        throw std::invalid_argument("digits12: must be exactly 12 digits");
    }
    int sum = 0;
    for (qsizetype i = 0; i < digits12.size(); ++i) {
        const int digit = digits12.at(i).unicode() - u'0';
        sum += i % 2 == 0 ? digit : 3 * digit;
    }
    // For 200000000001 the sum is 2 + 3 * 1 = 5 and the digit 5. The outer remainder turns 10 into
    // 0 when the sum already is a multiple of ten.
    return (10 - sum % 10) % 10;
}

bool isValidEan13(const QString& text)
{
    if (text.size() != kEan13Length || !isAllDigits(text)) {
        return false;
    }
    // The length and digit test above has to come first, as ean13CheckDigit throws for other text.
    return text.back().unicode() - u'0' == ean13CheckDigit(text.first(kEan13Length - 1));
}

QString appendEan13CheckDigit(const QString& prefix12)
{
    if (!isTwelveDigits(prefix12)) {
        throw std::invalid_argument("prefix12: must be exactly 12 digits");
    }
    return prefix12 + digitChar(ean13CheckDigit(prefix12));
}

QString generateInStoreEan13(QRandomGenerator& random)
{
    QString prefix = u"20"_s;
    prefix.reserve(kEan13Length);
    while (prefix.size() < kEan13Length - 1) {
        prefix.append(digitChar(uniformDigit(random)));
    }
    return appendEan13CheckDigit(prefix);
}

} // namespace zavod
