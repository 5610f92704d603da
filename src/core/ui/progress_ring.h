#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace zavod {

// An indeterminate circular progress indicator. The ring only animates while it is visible.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(int diameter, qreal stroke, QWidget* parent = nullptr);

    // Without a colour of its own the ring takes the theme's primary colour.
    void setColor(std::optional<QColor> color);

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

    // Paints one frame of the ring in `rect`; `elapsedMs` drives rotation and arc length, so
    // every ring shown at the same moment turns alike.
    static void paintRing(
        QPainter& painter, const QRectF& rect, qreal stroke, const QColor& color, qint64 elapsedMs);
    // The clock that `paintRing` frames follow.
    static qint64 animationClockMs();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    qreal m_stroke;
    std::optional<QColor> m_color;
    QTimer m_frames;
};

} // namespace zavod
