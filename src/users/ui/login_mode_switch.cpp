/*
 * Draws a rounded track holding two custom-painted buttons, one for each sign-in mode. A click is
 * reported through a signal, while the owner sets the mode through a setter that does not raise
 * that signal, so the two directions cannot feed each other. The buttons exclude one another
 * through Qt's auto-exclusive behaviour, which works among siblings of the same parent.
 */
#include "users/ui/login_mode_switch.h"

#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kTextSize = 14;
constexpr int kHeight = 40;
constexpr int kInset = 3;
constexpr int kGlyphSize = 16;

// One segment: its label and glyph, on the selected surface when checked.
class Segment final : public QAbstractButton {
public:
    Segment(const QString& label, IconGlyph glyph)
        : m_glyph(glyph)
    {
        setText(label);
        setCheckable(true);
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        // Reachable by Tab, but a mouse click does not take the keyboard focus away from where it
        // was.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The track is 40 high with an inset of 3 on each side, which leaves 34 for a segment.
        setFixedHeight(kHeight - 2 * kInset);
    }

    QSize sizeHint() const override
    {
        // Measured in DemiBold, the font of the checked state, so the hint stays the same when the
        // selection moves.
        const QFontMetrics metrics(activeTheme().font(kTextSize, QFont::DemiBold));
        return {metrics.horizontalAdvance(text()) + kGlyphSize + 40, kHeight - 2 * kInset};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = activeTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isChecked()) {
            painter.setPen(QPen(theme.scheme.outlineVariant, 1.0));
            painter.setBrush(theme.scheme.surface);
            painter.drawRoundedRect(box, 7, 7);
        }
        const QColor content = isChecked() ? theme.scheme.primary : theme.scheme.onSurfaceVariant;
        const QFont font = theme.font(kTextSize, isChecked() ? QFont::DemiBold : QFont::Medium);
        const QFontMetricsF metrics(font);
        const qreal textWidth = metrics.horizontalAdvance(text());
        const qreal total = kGlyphSize + 8 + textWidth;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Glyph, gap and text are centred as one block. With a width of 200 and text of 76 the
        // block is 100 and starts at 50: left to right, the glyph is at 50 and the text at 74;
        // right to left, the text is at 50 and the glyph at 134.
        const qreal start = (width() - total) / 2.0;
        const QRectF glyphBox(
            rtl ? start + total - kGlyphSize : start, (height() - kGlyphSize) / 2.0, kGlyphSize, kGlyphSize);
        paintGlyph(painter, glyphBox, m_glyph, content);
        const QRectF textBox(rtl ? start : start + kGlyphSize + 8, 0, textWidth + 1, height());
        painter.setPen(content);
        painter.setFont(font);
        painter.drawText(textBox, Qt::AlignCenter, text());
    }

private:
    IconGlyph m_glyph;
};

} // namespace

LoginModeSwitch::LoginModeSwitch(QWidget* parent)
    : QWidget(parent)
{
    m_password = new Segment(trKey(u"auth.mode.password"_s), IconGlyph::lock);
    m_password->setObjectName(u"modePassword"_s);
    m_pin = new Segment(trKey(u"auth.mode.pin"_s), IconGlyph::dialpad);
    m_pin->setObjectName(u"modePin"_s);
    // Matches the initial value of m_pinMode, so the switch is consistent before its first
    // setPinMode().
    m_password->setChecked(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kInset, kInset, kInset, kInset);
    row->setSpacing(kInset);
    row->addWidget(m_password);
    row->addWidget(m_pin);
    setFixedHeight(kHeight);
    // Uses clicked and not toggled, because setChecked() also emits toggled and a mode set by code
    // would then be reported as a choice.
    connect(m_password, &QAbstractButton::clicked, this, [this] { Q_EMIT chosen(false); });
    connect(m_pin, &QAbstractButton::clicked, this, [this] { Q_EMIT chosen(true); });
}

void LoginModeSwitch::setPinMode(bool pinMode)
{
    // Only this setter changes m_pinMode. A click checks the segment, but pinMode() keeps its
    // value until the owner calls back here.
    m_pinMode = pinMode;
    (pinMode ? m_pin : m_password)->setChecked(true);
}

void LoginModeSwitch::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.scheme.surfaceContainerHigh);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace zavod
