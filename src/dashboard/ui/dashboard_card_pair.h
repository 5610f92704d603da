#pragma once

#include <QWidget>

class QBoxLayout;

namespace zavod {

// Two cards 300 pixels high: side by side with equal widths when wide, else one above the other,
// 16 pixels apart either way.
class DashboardCardPair : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardHeight = 300;

    DashboardCardPair(QWidget* first, QWidget* second, QWidget* parent = nullptr);

    void setWide(bool wide);
    bool isWide() const { return m_wide; }
    QWidget* first() const { return m_first; }
    QWidget* second() const { return m_second; }

private:
    QWidget* m_first;
    QWidget* m_second;
    QBoxLayout* m_layout;
    bool m_wide = false;
};

} // namespace zavod
