#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace zavod {

struct PillColors {
    QColor text;
    QColor fill;

    bool operator==(const PillColors&) const = default;
};

// A short label in bold on a filled rounded pill, drawn at the start side of its cell; the
// subclass decides the colours, read at each paint so they follow theme switches.
class PillLabel : public QWidget {
    Q_OBJECT
public:
    QString label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    explicit PillLabel(QString label, QWidget* parent = nullptr);

    virtual PillColors pillColors() const = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString m_label;
};

} // namespace zavod
