/*
 * Lays out one waiter's card from a WaiterCardContent: a head with avatar, names and menu, then
 * three figures, then a foot of chips. The content is read once in the constructor, so a change in
 * the waiter's data needs a new card. Menu entries and a click on the card itself leave through
 * the same signal, actionRequested, told apart only by the key. The card acts on nothing itself;
 * whoever listens decides what a key does.
 */
#include "cafe/ui/waiter_card.h"

#include "core/translations.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/icons.h"
#include "core/ui/pill_label.h"
#include "core/ui/theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kAvatarSize = 44;
constexpr int kDotSize = 12;
const QColor kOnlineGreen(0x2E, 0x7D, 0x32);

// The round avatar with the initials, grey for a disabled waiter, with a green dot at its
// bottom end corner while he is online.
class WaiterAvatar : public QWidget {
public:
    WaiterAvatar(QString initials, bool disabled, bool online, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_initials(std::move(initials))
        , m_disabled(disabled)
        , m_online(online)
    {
        setFixedSize(kAvatarSize, kAvatarSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Colours are looked up at each paint, unlike those of the card's labels, which are set
        // once when the label is built.
        const ColorScheme& scheme = activeTheme().scheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_disabled ? scheme.surfaceContainerHighest : scheme.primaryContainer);
        painter.drawEllipse(rect());
        painter.setPen(m_disabled ? scheme.onSurfaceVariant : scheme.onPrimaryContainer);
        painter.setFont(activeTheme().font(16, QFont::DemiBold));
        painter.drawText(rect(), Qt::AlignCenter, m_initials);
        if (m_online) {
            // The end corner is the left one in a right-to-left layout, so x is 0 there and 44 -
            // 12 = 32 otherwise.
            const int x = layoutDirection() == Qt::RightToLeft ? 0 : width() - kDotSize;
            const QRect dot(x, height() - kDotSize, kDotSize, kDotSize);
            // The ring in the surface colour sets the dot off from the avatar circle beneath it.
            painter.setPen(QPen(scheme.surface, 2));
            painter.setBrush(kOnlineGreen);
            // A 2 px pen straddles the outline, one pixel to each side. Shrinking the 12 px square
            // to 10 px leaves room for the outer pixel, which would otherwise be clipped at the
            // widget's edge.
            painter.drawEllipse(dot.adjusted(1, 1, -1, -1));
        }
    }

private:
    QString m_initials;
    bool m_disabled;
    bool m_online;
};

// A chip of the card in colours of its own.
class CardChip : public PillLabel {
public:
    CardChip(const QString& label, const QColor& text, const QColor& fill, QWidget* parent = nullptr)
        : PillLabel(label, parent)
        , m_colors{text, fill}
    {
    }

protected:
    PillColors pillColors() const override { return m_colors; }

private:
    PillColors m_colors;
};

// Builds a small label in a given colour by setting WindowText, the palette role a QLabel draws
// its text with. The label has no parent yet; adding it to a layout of the card gives it one.
QLabel* figure(const QString& text, const QColor& color)
{
    auto* label = new QLabel(text);
    label->setFont(activeTheme().font(13));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// The parameter is moved into m_content first, so the body must read m_content and never content,
// which is left empty or unspecified.
WaiterCard::WaiterCard(WaiterCardContent content, QWidget* parent)
    : QFrame(parent)
    , m_content(std::move(content))
{
    const AppTheme& theme = activeTheme();
    const ColorScheme& scheme = theme.scheme;
    setStyleRole(this, u"card"_s);
    setFixedWidth(kWidth);
    setCursor(Qt::PointingHandCursor);

    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(
        new WaiterAvatar(m_content.initials, m_content.disabled, m_content.online), 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new AutoDirectionText(m_content.fullName);
    name->setFont(theme.font(15, QFont::DemiBold));
    name->setMaxLines(2);
    name->setElide(true);
    names->addWidget(name);
    auto* username = figure(m_content.username, scheme.onSurfaceVariant);
    username->setObjectName(u"waiterUsername"_s);
    names->addWidget(username);
    if (m_content.hasPin) {
        auto* badge = new CardChip(trKey(u"waiters.pinBadge"_s), QColor(0x00, 0x79, 0x6B),
            withOpacity(QColor(0x00, 0x79, 0x6B), 0.14));
        badge->setObjectName(u"waiterPinBadge"_s);
        badge->setToolTip(trKey(u"waiters.pinBadgeTooltip"_s));
        names->addWidget(badge, 0, Qt::AlignLeading);
    }
    head->addLayout(names, 1);

    m_menu = new QToolButton;
    m_menu->setAutoRaise(true);
    m_menu->setIcon(glyphIcon(IconGlyph::moreVertical, scheme.onSurfaceVariant));
    m_menu->setIconSize(QSize(20, 20));
    m_menu->setToolTip(trKey(u"waiters.actions"_s));
    // The button has no action of its own, so a press opens the menu at once.
    m_menu->setPopupMode(QToolButton::InstantPopup);
    // Hides the small arrow that a tool button with a menu draws beside its icon.
    m_menu->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
    // setMenu does not take ownership, so the button is made the menu's parent to have it freed
    // with the card.
    auto* menu = new QMenu(m_menu);
    for (const WaiterCardAction& action : m_content.actions) {
        QAction* item = menu->addAction(action.label);
        // The key is captured by value because the slot runs long after this loop has ended.
        connect(item, &QAction::triggered, this, [this, key = action.key] { Q_EMIT actionRequested(key); });
    }
    m_menu->setMenu(menu);
    head->addWidget(m_menu, 0, Qt::AlignTop);

    auto* figures = new QVBoxLayout;
    figures->setSpacing(4);
    figures->addWidget(figure(m_content.tablesNow, scheme.onSurface));
    figures->addWidget(figure(m_content.ordersToday, scheme.onSurface));
    // Being online shows twice, in green here and in a heavier weight below; otherwise the text is
    // muted.
    m_presence = figure(m_content.presence, m_content.online ? kOnlineGreen : scheme.onSurfaceVariant);
    m_presence->setObjectName(u"waiterPresence"_s);
    if (m_content.online) {
        m_presence->setFont(theme.font(13, QFont::DemiBold));
    }
    m_presence->setToolTip(m_content.presenceTooltip);
    figures->addWidget(m_presence);

    auto* foot = new QHBoxLayout;
    foot->setSpacing(6);
    if (m_content.disabled) {
        auto* disabled = new CardChip(trKey(u"waiters.disabled"_s), scheme.error, scheme.errorContainer);
        disabled->setObjectName(u"waiterDisabledChip"_s);
        foot->addWidget(disabled);
    }
    // A waiter with all permissions gets the secondary colours, anyone else the neutral ones. This
    // chip is present on each card, after the disabled chip if there is one.
    auto* permissions = new CardChip(m_content.permissionChip,
        m_content.allPermissions ? scheme.onSecondaryContainer : scheme.onSurfaceVariant,
        m_content.allPermissions ? scheme.secondaryContainer : scheme.surfaceContainerHigh);
    permissions->setObjectName(u"waiterPermissionChip"_s);
    permissions->setToolTip(m_content.permissionTooltip);
    foot->addWidget(permissions);
    foot->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    column->addLayout(head);
    column->addLayout(figures);
    column->addLayout(foot);

    if (m_content.disabled) {
        // The effect fades the card with its children in one go. It changes only the drawing: the
        // card of a disabled waiter still takes clicks and its menu still opens. setGraphicsEffect
        // takes ownership of the effect.
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(kDisabledOpacity);
        setGraphicsEffect(fade);
    }
}

qreal WaiterCard::opacity() const
{
    // Reads the value back from the installed effect. Without one, graphicsEffect() is null, the
    // cast yields null too, and the card counts as fully opaque.
    const auto* fade = qobject_cast<const QGraphicsOpacityEffect*>(graphicsEffect());
    return fade ? fade->opacity() : 1.0;
}

void WaiterCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must still lie on the card, so pressing and then dragging off cancels the click:
    // on a card 300 px wide, letting go at x = 310 asks for nothing. Other buttons go to the base
    // class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT actionRequested(u"edit"_s);
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

} // namespace zavod
