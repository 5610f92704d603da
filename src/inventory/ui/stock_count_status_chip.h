#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace zavod {

// A stock count's status as a small rounded label: amber while in progress, green once completed,
// the neutral surface colours when cancelled. An unknown stored value shows itself, neutral.
class StockCountStatusChip : public QWidget {
    Q_OBJECT
public:
    struct Colors {
        QColor text;
        QColor fill;

        bool operator==(const Colors&) const = default;
    };

    explicit StockCountStatusChip(const QString& status, QWidget* parent = nullptr);

    // The label and the colours of `status` in the active theme.
    static QString labelFor(const QString& status);
    static Colors colorsFor(const QString& status);

    QString label() const { return m_label; }
    Colors colors() const { return colorsFor(m_status); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString m_status;
    QString m_label;
};

} // namespace zavod
