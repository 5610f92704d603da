#pragma once

#include "core/text_direction.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

namespace zavod {

// Draws one line of `text` in `rect` in the text's own direction (the layout's when it has
// none). `align` is logical (leading, trailing, centre), resolved against `layout`, so the text
// stays on the screen's side whichever way it reads.
void drawAutoDirectionLine(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment align,
    Qt::LayoutDirection layout);

// One text laid out in the direction of its own content while staying aligned to the screen:
// a Latin name in an Arabic screen reads left to right but sits on the right (start) side.
// The font is the widget's font; the colour is the palette's window text unless one is given.
class AutoDirectionText : public QWidget {
    Q_OBJECT
public:
    explicit AutoDirectionText(const QString& text = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // 0 means no limit; 1 keeps the text on one line.
    void setMaxLines(int maxLines);
    // Cut the last line with an ellipsis when the text does not fit.
    void setElide(bool elide);
    void setTextAlign(std::optional<TextAlign> align);
    void setColor(std::optional<QColor> color);

    // The direction the text is drawn in: its own, or the screen's when it has none.
    Qt::LayoutDirection textDirection() const;
    // The absolute alignment it is drawn with.
    Qt::Alignment effectiveAlignment() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines != 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList linesFor(int width) const;

    QString m_text;
    int m_maxLines = 0;
    bool m_elide = false;
    std::optional<TextAlign> m_align;
    std::optional<QColor> m_color;
};

} // namespace zavod
