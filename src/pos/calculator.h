#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

namespace zavod {

// The number text of the calculator: at most 10 decimals, no trailing zeros or point, "0" for
// -0, and the shortest exponent form from 1e21 in magnitude.
QString formatCalculatorNumber(double value);

// The till's four-function calculator, operated key by key. It stands alone: nothing it computes
// reaches the sale. Its states are typing (an entry, perhaps a pending operator), showing a result
// of "=" and an error, which only C, ⌫, a digit or "." leave.
class Calculator {
public:
    static constexpr QChar kPlus = u'+';
    static constexpr QChar kMinus = QChar(0x2212);
    static constexpr QChar kTimes = QChar(0x00D7);
    static constexpr QChar kDivide = QChar(0x00F7);
    static constexpr QChar kBackspace = QChar(0x232B);

    // The panel's size and where it may go in a page area: its top left corner within
    // 0 .. area − size on each axis (0 when the area is smaller), by default 12 px from the end
    // and the top.
    static constexpr QSize kPanelSize{252, 392};
    static constexpr int kPanelInset = 12;
    static QPoint clampPanelPosition(QPoint position, QSize area);
    static QPoint defaultPanelPosition(QSize area);

    void pressDigit(int digit);
    void pressPoint();
    // One of kPlus, kMinus, kTimes and kDivide; ignored while in error.
    void pressOperator(QChar op);
    void pressEquals();
    void pressPercent();
    void pressBackspace();
    void pressClear();
    // A key by the text on its face: "0".."9", ".", the operators, "=", "%", "C" or kBackspace.
    // Anything else is ignored.
    void press(const QString& key);

    std::optional<double> accumulator() const { return m_accumulator; }
    std::optional<QChar> pendingOperator() const { return m_pendingOperator; }
    const QString& entry() const { return m_entry; }
    bool isError() const { return m_error; }
    bool justEvaluated() const { return m_justEvaluated; }
    // Outside the error: the accumulator and the pending operator when both are present, then
    // the entry when it is not empty, joined by single blanks; "0" when there is nothing. In
    // error: the translation of "pos.calc.error".
    QString displayText() const;

private:
    // Clears a result or an error before a new number is typed.
    void startNumber();
    std::optional<double> entryNumber() const;

    std::optional<double> m_accumulator;
    std::optional<QChar> m_pendingOperator;
    QString m_entry;
    bool m_error = false;
    bool m_justEvaluated = false;
};

} // namespace zavod
