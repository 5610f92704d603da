#include "pos/calculator.h"

#include "core/translations.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kDecimals = 10;
constexpr double kPlainLimit = 1e21;

// None for a division by 0 and for a result that is not a finite number.
std::optional<double> calculate(QChar op, double a, double b)
{
    double result = 0;
    if (op == Calculator::kPlus) {
        result = a + b;
    } else if (op == Calculator::kMinus) {
        result = a - b;
    } else if (op == Calculator::kTimes) {
        result = a * b;
    } else if (op == Calculator::kDivide) {
        if (b == 0) {
            return std::nullopt;
        }
        result = a / b;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(result)) {
        return std::nullopt;
    }
    return result;
}

bool isOperator(QChar key)
{
    return key == Calculator::kPlus || key == Calculator::kMinus || key == Calculator::kTimes
        || key == Calculator::kDivide;
}

} // namespace

QString formatCalculatorNumber(double value)
{
    if (std::abs(value) >= kPlainLimit) {
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    }
    QString text = QString::number(value, 'f', kDecimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0')) {
            text.chop(1);
        }
        if (text.endsWith(u'.')) {
            text.chop(1);
        }
    }
    if (text == u"-0"_s) {
        return u"0"_s;
    }
    return text;
}

QPoint Calculator::clampPanelPosition(QPoint position, QSize area)
{
    const int maxX = std::max(0, area.width() - kPanelSize.width());
    const int maxY = std::max(0, area.height() - kPanelSize.height());
    return {std::clamp(position.x(), 0, maxX), std::clamp(position.y(), 0, maxY)};
}

QPoint Calculator::defaultPanelPosition(QSize area)
{
    return clampPanelPosition(QPoint(area.width() - kPanelSize.width() - kPanelInset, kPanelInset), area);
}

std::optional<double> Calculator::entryNumber() const
{
    if (m_entry.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(m_entry, &ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

void Calculator::startNumber()
{
    if (m_error || m_justEvaluated) {
        pressClear();
    }
}

void Calculator::pressDigit(int digit)
{
    if (digit < 0 || digit > 9) {
        return;
    }
    startNumber();
    const QString typed = QString::number(digit);
    if (m_entry == u"0"_s) {
        m_entry = typed;
    } else {
        m_entry += typed;
    }
}

void Calculator::pressPoint()
{
    startNumber();
    if (m_entry.contains(u'.')) {
        return;
    }
    m_entry = m_entry.isEmpty() ? u"0."_s : m_entry + u'.';
}

void Calculator::pressOperator(QChar op)
{
    if (m_error || !isOperator(op)) {
        return;
    }
    const std::optional<double> b = entryNumber();
    if (!m_accumulator) {
        m_accumulator = b.value_or(0);
    } else if (b && m_pendingOperator && !m_justEvaluated) {
        const std::optional<double> result = calculate(*m_pendingOperator, *m_accumulator, *b);
        if (!result) {
            m_error = true;
            return;
        }
        m_accumulator = result;
    } else if (b && !m_pendingOperator) {
        m_accumulator = b;
    }
    m_pendingOperator = op;
    m_entry.clear();
    m_justEvaluated = false;
}

void Calculator::pressEquals()
{
    if (m_error || m_justEvaluated) {
        return;
    }
    const std::optional<double> b = entryNumber();
    if (!m_accumulator || !m_pendingOperator || !b) {
        return;
    }
    const std::optional<double> result = calculate(*m_pendingOperator, *m_accumulator, *b);
    if (!result) {
        m_error = true;
        return;
    }
    m_accumulator = result;
    m_pendingOperator.reset();
    m_entry = formatCalculatorNumber(*result);
    m_justEvaluated = true;
}

void Calculator::pressPercent()
{
    if (m_error) {
        return;
    }
    if (const std::optional<double> value = entryNumber()) {
        m_entry = formatCalculatorNumber(*value / 100);
        m_justEvaluated = false;
    }
}

void Calculator::pressBackspace()
{
    if (m_error || m_justEvaluated) {
        pressClear();
        return;
    }
    if (!m_entry.isEmpty()) {
        m_entry.chop(1);
    }
}

void Calculator::pressClear()
{
    m_accumulator.reset();
    m_pendingOperator.reset();
    m_entry.clear();
    m_error = false;
    m_justEvaluated = false;
}

void Calculator::press(const QString& key)
{
    if (key.size() != 1) {
        return;
    }
    const QChar face = key.front();
    if (face.isDigit()) {
        pressDigit(face.digitValue());
    } else if (face == u'.') {
        pressPoint();
    } else if (isOperator(face)) {
        pressOperator(face);
    } else if (face == u'=') {
        pressEquals();
    } else if (face == u'%') {
        pressPercent();
    } else if (face == u'C') {
        pressClear();
    } else if (face == kBackspace) {
        pressBackspace();
    }
}

QString Calculator::displayText() const
{
    if (m_error) {
        return trKey(u"pos.calc.error"_s);
    }
    QStringList parts;
    if (m_accumulator && m_pendingOperator) {
        parts << formatCalculatorNumber(*m_accumulator) << QString(*m_pendingOperator);
    }
    if (!m_entry.isEmpty()) {
        parts << m_entry;
    }
    return parts.isEmpty() ? u"0"_s : parts.join(u' ');
}

} // namespace zavod
