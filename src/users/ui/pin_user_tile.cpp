/*
 * Builds a picker row from child widgets laid out over a button, which itself paints nothing but
 * the hover, press and focus marks behind them. The children let the mouse through, so a press on
 * them lands on the button, and its clicked() signal, from mouse or keyboard, is passed on as
 * picked() with the stored user. The marks are read live from the button's state, so a change must
 * lead to a repaint: the hover attribute sees to that for the mouse, the focus handlers for the
 * keyboard.
 */
#include "users/ui/pin_user_tile.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "users/ui/user_avatar.h"
#include "users/user_display.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {
constexpr int kAvatarSize = 40;
constexpr int kNameSize = 14;
constexpr int kLineSize = 12;
constexpr int kArrowSize = 18;
constexpr qreal kFocusRingWidth = 2.0;
} // namespace

PinUserTile::PinUserTile(const User& user, QWidget* parent)
    : QAbstractButton(parent)
    , m_user(user)
{
    const AppTheme& theme = activeTheme();
    setCursor(Qt::PointingHandCursor);
    // With Tab focus alone, a mouse press leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(user.fullName);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* avatar = new UserAvatar(kAvatarSize);
    avatar->setInitials(userInitials(user));
    avatar->setMuted(!user.hasPin());

    auto* name = new AutoDirectionText(user.fullName);
    name->setFont(theme.font(kNameSize, QFont::DemiBold));
    name->setMaxLines(1);
    name->setElide(true);
    auto* line = new AutoDirectionText(userLine(user));
    line->setFont(theme.font(kLineSize));
    line->setMaxLines(1);
    line->setElide(true);
    line->setColor(theme.scheme.onSurfaceVariant);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(line);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    row->addWidget(avatar);
    row->addLayout(texts, 1);
    // Without a PIN the row stays enabled and still reports its user; the muted avatar and this
    // trailing widget are what differ.
    if (user.hasPin()) {
        auto* arrow = new GlyphView(
            IconGlyph::chevronRight, kArrowSize, [](const AppTheme& t) { return t.scheme.onSurfaceVariant; });
        arrow->setMirroredInRtl(true);
        row->addWidget(arrow);
    } else {
        auto* noPin = new QLabel(trKey(u"auth.pin.noPin"_s));
        noPin->setFont(theme.font(kLineSize));
        setStyleRole(noPin, u"muted"_s);
        row->addWidget(noPin);
    }
    // The whole row is the button.
    for (QWidget* child : findChildren<QWidget*>()) {
        // By now the layouts have made the widgets above children of the tile; one added after
        // this loop would not be covered.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Sends m_user, since the constructor's reference may be gone when the click comes.
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT picked(m_user); });
}

void PinUserTile::paintEvent(QPaintEvent*)
{
    if (!underMouse() && !isDown() && !hasFocus()) {
        return;
    }
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(theme.scheme.onSurface, isDown() ? 0.08 : 0.04));
    const QRectF row = QRectF(rect()).adjusted(4, 2, -4, -2);
    const qreal radius = theme.surfaces.listRowRadius;
    painter.drawRoundedRect(row, radius, radius);
    // Rows are reached by Tab only: the keyboard's place must show.
    if (hasFocus()) {
        painter.setPen(QPen(theme.scheme.primary, kFocusRingWidth));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so moving in by half its width, 2.0 / 2 = 1.0, keeps the
        // ring inside the tinted shape.
        const qreal inset = kFocusRingWidth / 2.0;
        painter.drawRoundedRect(row.adjusted(inset, inset, -inset, -inset), radius, radius);
    }
}

void PinUserTile::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void PinUserTile::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

void PinUserTile::keyPressEvent(QKeyEvent* event)
{
    // Keys that clickOnEnter() does not take go to the base class, which handles Space.
    if (!clickOnEnter(*this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace zavod
