/*
 * Draws a rounded strip of mutually exclusive buttons and reports which one the user clicked. The
 * constructor makes one button for each segment, and a click stores its index before `chosen` goes
 * out, so a listener already reads the new `currentIndex`. `setCurrentIndex` moves the checked
 * state and the index together without that signal. The strip paints the shared background, and
 * the checked button paints its own box on top.
 */
#include "core/ui/segmented_choice.h"

#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace zavod {

namespace {

constexpr int kSegmentHeight = 36;
constexpr int kSegmentGlyph = 16;

class SegmentButton : public QAbstractButton {
public:
    SegmentButton(const QString& text, IconGlyph glyph, bool withGlyph)
        : m_glyph(glyph)
        , m_withGlyph(withGlyph)
    {
        setText(text);
        setCheckable(true);
        // Exclusivity works among siblings: the row puts all the buttons under the same parent
        // widget, so checking one unchecks the one before.
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(kSegmentHeight - 6);
    }

    QSize sizeHint() const override
    {
        // Measured in the weight of the checked state, so the hint stays the same when the segment
        // is chosen or left.
        const QFontMetrics metrics(activeTheme().font(13, QFont::DemiBold));
        return {glyphRoom() + metrics.horizontalAdvance(text()) + 28, kSegmentHeight - 6};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = activeTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            painter.setPen(QPen(theme.scheme.outlineVariant, 1.0));
            painter.setBrush(theme.scheme.surface);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        }
        const QColor ink = !isEnabled() ? withOpacity(theme.scheme.onSurface, 0.38)
            : isChecked()               ? theme.scheme.primary
                                        : theme.scheme.onSurfaceVariant;
        const QFont font = theme.font(13, isChecked() ? QFont::DemiBold : QFont::Medium);
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text());
        const qreal total = glyphRoom() + textWidth;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Centres icon and text as one block, at least 4 px from the leading edge. With a width of
        // 120 and a text of 60, `total` is 84 and `start` 18: the icon lies at 18 and the text at
        // 42. Right to left, the icon lies at 86 and the text at 18, again 8 px apart.
        const qreal start = qMax(4.0, (width() - total) / 2.0);
        const QRectF glyphBox(rtl ? width() - start - kSegmentGlyph : start, (height() - kSegmentGlyph) / 2.0,
            kSegmentGlyph, kSegmentGlyph);
        if (m_withGlyph) {
            paintGlyph(painter, glyphBox, m_glyph, ink);
        }
        const QRectF textBox(rtl ? width() - start - total : start + glyphRoom(), 0, textWidth + 1, height());
        painter.setPen(ink);
        painter.setFont(font);
        painter.drawText(textBox, Qt::AlignCenter, text());
    }

private:
    int glyphRoom() const { return m_withGlyph ? kSegmentGlyph + 8 : 0; }

    IconGlyph m_glyph;
    bool m_withGlyph;
};

} // namespace

SegmentedChoice::SegmentedChoice(const QList<Segment>& segments, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (int i = 0; i < segments.size(); ++i) {
        auto* button = new SegmentButton(segments[i].text, segments[i].glyph, segments[i].withGlyph);
        m_buttons.append(button);
        row->addWidget(button, 1);
        connect(button, &QAbstractButton::clicked, this, [this, i] {
            m_current = i;
            Q_EMIT chosen(i);
        });
    }
    setCurrentIndex(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentedChoice::setCurrentIndex(int index)
{
    // An index out of range, such as 0 on an empty list, leaves the choice as it was.
    if (index < 0 || index >= m_buttons.size()) {
        return;
    }
    m_current = index;
    m_buttons[index]->setChecked(true);
}

void SegmentedChoice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(activeTheme().scheme.surfaceContainerHigh);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace zavod
