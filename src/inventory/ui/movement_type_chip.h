#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace zavod {

// A small rounded label with a movement type's name in bold, coloured by the way the movement
// moves stock: green for goods coming in, red for goods going out, the primary colour for a
// transfer, muted for adjustments and unknown types.
class MovementTypeChip : public QWidget {
    Q_OBJECT
public:
    struct Colors {
        QColor text;
        QColor fill;
    };

    explicit MovementTypeChip(const QString& type, QWidget* parent = nullptr);

    // The colours of `type` in the active theme.
    static Colors colorsFor(const QString& type);

    QString label() const { return m_label; }
    Colors colors() const { return colorsFor(m_type); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString m_type;
    QString m_label;
};

} // namespace zavod
