/*
 * Provides an on-screen number pad made of custom-painted buttons. PinKeypad creates the keys,
 * places them in a grid and turns their clicks into three signals; it keeps no entered digits, so
 * the receiver holds the PIN. The keys paint themselves from the active theme according to their
 * enabled, pressed and hovered state.
 */
#include "users/ui/pin_keypad.h"

#include "core/translations.h"
#include "core/ui/theme.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {
constexpr int kKeyWidth = 84;
constexpr int kKeyHeight = 48;
constexpr int kDigitSize = 22;
constexpr int kGlyphSize = 22;
constexpr int kRadius = 12;
} // namespace

PinKeypadKey::PinKeypadKey(const QString& label, std::optional<IconGlyph> glyph, QWidget* parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
{
    setText(label);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // WA_Hover makes Qt repaint the key when the pointer enters or leaves, which the hover fill in
    // paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PinKeypadKey::sizeHint() const
{
    return {kKeyWidth, kKeyHeight};
}

void PinKeypadKey::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    QColor fill = theme.scheme.surfaceContainer;
    // Pressed is tested before hovered, because a key pressed with the mouse is also under it and
    // would otherwise show the weaker hover fill. A disabled key gets neither.
    if (isEnabled() && isDown()) {
        fill = theme.scheme.surfaceContainerHighest;
    } else if (isEnabled() && underMouse()) {
        fill = theme.scheme.surfaceContainerHigh;
    }
    painter.fillPath(shape, fill);
    painter.setPen(QPen(theme.scheme.outlineVariant, 1.0));
    painter.drawPath(shape);
    QColor content = theme.scheme.onSurface;
    if (!isEnabled()) {
        content = withOpacity(content, theme.button.disabledTextOpacity);
    }
    if (m_glyph) {
        const QRectF box(QPointF(0, 0), QSizeF(kGlyphSize, kGlyphSize));
        // Moves a box that starts at the origin so that its centre falls on the key's centre,
        // whatever width the layout gave the key.
        paintGlyph(painter, box.translated(QRectF(rect()).center() - box.center()), *m_glyph, content);
        return;
    }
    painter.setPen(content);
    painter.setFont(theme.font(kDigitSize, QFont::DemiBold));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

PinKeypad::PinKeypad(QWidget* parent)
    : QWidget(parent)
{
    // Set on the keypad itself so that an application-wide right-to-left direction does not mirror
    // the columns of the grid.
    setLayoutDirection(Qt::LeftToRight);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    for (int digit = 1; digit <= 9; ++digit) {
        const QChar c = QChar(u'0' + digit);
        auto* key = new PinKeypadKey(QString(c), std::nullopt);
        connect(key, &QAbstractButton::clicked, this, [this, c] { Q_EMIT digitPressed(c); });
        // Counting from zero gives the cell: digit 6 becomes 5, so row 5 / 3 = 1 and column 5 % 3
        // = 2, the end of the second row.
        grid->addWidget(key, (digit - 1) / 3, (digit - 1) % 3);
        m_keys << key;
    }
    auto* clear = new PinKeypadKey(u"C"_s, std::nullopt);
    clear->setToolTip(trKey(u"auth.numpad.clear"_s));
    connect(clear, &QAbstractButton::clicked, this, &PinKeypad::clearPressed);
    auto* zero = new PinKeypadKey(u"0"_s, std::nullopt);
    connect(zero, &QAbstractButton::clicked, this, [this] { Q_EMIT digitPressed(u'0'); });
    auto* backspace = new PinKeypadKey(QString(), IconGlyph::backspace);
    backspace->setToolTip(trKey(u"auth.numpad.backspace"_s));
    // The backspace key has a glyph and no text, so assistive tools need a name given explicitly.
    backspace->setAccessibleName(trKey(u"auth.numpad.backspace"_s));
    connect(backspace, &QAbstractButton::clicked, this, &PinKeypad::backspacePressed);
    grid->addWidget(clear, 3, 0);
    grid->addWidget(zero, 3, 1);
    grid->addWidget(backspace, 3, 2);
    m_keys << clear << zero << backspace;
}

// Disabled keys emit no clicks, so the keypad's signals stop as well; keys typed on a real
// keyboard do not pass through here.
void PinKeypad::setKeysEnabled(bool enabled)
{
    for (PinKeypadKey* key : std::as_const(m_keys)) {
        key->setEnabled(enabled);
    }
}

// Compares the keys' own texts, so an empty label finds backspace, the one key created without
// text. A label that no key carries gives null, which the caller has to expect.
PinKeypadKey* PinKeypad::key(const QString& label) const
{
    for (PinKeypadKey* key : m_keys) {
        if (key->text() == label) {
            return key;
        }
    }
    return nullptr;
}

} // namespace zavod
