#pragma once

#include <QColor>
#include <QLabel>

namespace zavod {

// A signed quantity in bold: "+2" in green, "0" muted, "-2" in the error colour; isolated left to
// right so that the sign stays in front in Arabic text.
class SignedQtyText : public QLabel {
    Q_OBJECT
public:
    explicit SignedQtyText(double value, QWidget* parent = nullptr);

    void setValue(double value);
    double value() const { return m_value; }
    // The colour the text is drawn in.
    QColor color() const { return colorFor(m_value); }
    // The colour of `value` in the active theme.
    static QColor colorFor(double value);

private:
    double m_value = 0;
};

} // namespace zavod
