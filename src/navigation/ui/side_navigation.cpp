/*
 * Builds a side panel whose content widget is thrown away and made anew whenever the form, user,
 * business mode, theme or reading direction changes. Those changes go through scheduleRebuild,
 * which queues one rebuild; the constructor builds directly. Two values outlive a single panel,
 * the collapse flag and the scroll offset: writing the flag starts an animation in each live
 * panel, and the width it reaches decides between compact and full form. A fresh entry list gets
 * its offset back only once the panel is visible and has a height, so rebuild, resize and show all
 * try it.
 */
#include "navigation/ui/side_navigation.h"

#include "core/async.h"
#include "core/router.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "core/ui/app_logo.h"
#include "core/ui/auto_direction_text.h"
#include "data/business_mode_service.h"
#include "navigation/ui/side_nav_parts.h"
#include "navigation/ui/side_nav_theme.h"
#include "navigation/ui/side_nav_tile.h"
#include "users/navigation_items.h"
#include "users/session_service.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kLogoHeight = 42;
constexpr int kCompactLogoHeight = 26;
// Serves as the list's margin and also as the vertical margin when the selected tile is scrolled
// into view, so a tile at either end shows with its gap.
constexpr int kListMargin = 8;
constexpr int kTileGap = 2;
constexpr int kCompactTileGap = 4;
constexpr int kBrandTitleSize = 16;
constexpr int kNameSize = 13;
constexpr int kRoleSize = 12;

// Layout margins are absolute; the panel's are given by reading direction.
void setDirectionalMargins(QLayout* layout, const QWidget* owner, int start, int top, int end, int bottom)
{
    // Swaps start and end for right-to-left. The brand row's start 16 and end 10 become left 16,
    // right 10 in English and left 10, right 16 in Arabic. The result is fixed at build time,
    // which is why changeEvent rebuilds on a direction change.
    if (owner->layoutDirection() == Qt::RightToLeft) {
        layout->setContentsMargins(end, top, start, bottom);
    } else {
        layout->setContentsMargins(start, top, end, bottom);
    }
}

AutoDirectionText* panelText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new AutoDirectionText(text, parent);
    label->setFont(font);
    label->setColor(color);
    label->setMaxLines(1);
    label->setElide(true);
    // Ignoring the width hint keeps a long name from widening the row; the text is cut to the
    // space it gets instead. The fixed height comes from the size hint, so the font and the line
    // limit must be set before it is read.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label->setFixedHeight(label->sizeHint().height());
    return label;
}

} // namespace

SideNavigation::SideNavigation(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"sideNavigation"_s);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    if (const Router* router = services().find<Router>()) {
        // Taken once and not followed later: the highlight stays on this route through every
        // rebuild of this panel.
        m_selectedRoute = router->currentPath();
    }
    m_session = findSessionService();
    m_businessMode = services().find<BusinessModeService>();

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_animation = new QPropertyAnimation(this, "panelWidth", this);
    m_animation->setDuration(kAnimationMs);
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    m_animation->setEasingCurve(easeInOut);
    // Width and form are set directly from the flag before the watcher exists, so a panel created
    // while collapsed starts at 68 px in compact form without an animation, and the first build
    // below already uses the right form.
    setFixedWidth(collapsed().value() ? kCollapsedWidth : kExpandedWidth);
    m_compact = collapsed().value();

    // The returned notifier must be kept in a member: destroying it ends the subscription. It
    // therefore ends with the panel, and the lambda's captured this is not used afterwards.
    m_collapsedWatch = collapsed().addNotifier([this] { animateToFlag(); });
    if (m_session) {
        connect(m_session, &SessionService::currentUserChanged, this, &SideNavigation::scheduleRebuild);
    }
    if (m_businessMode) {
        m_modeWatch = m_businessMode->mode.addNotifier([this] { scheduleRebuild(); });
    }
    rebuild();
}

SideNavigation::~SideNavigation() = default;

QProperty<bool>& SideNavigation::collapsed()
{
    // Created on the first call and shared by all panels, so one write reaches the notifier of
    // each of them.
    static QProperty<bool> flag(false);
    return flag;
}

namespace {

// Shared by all panels like the flag, since the window's width and the user's choice concern the
// program and not one screen.
struct RailState {
    bool narrow = false;
    // Collapsed by a narrow window, not by the user.
    bool collapsedForWidth = false;
};

RailState& railState()
{
    static RailState state;
    return state;
}

} // namespace

void SideNavigation::fitWindowWidth(int width)
{
    RailState& state = railState();
    // Only a crossing acts. Going from 1200 to 1024 sets narrow and collapses; a further resize to
    // 1050 returns early, so a panel the user has reopened meanwhile stays open.
    const bool narrow = width < kRailBelowWindowWidth;
    if (narrow == state.narrow) {
        return;
    }
    state.narrow = narrow;
    // A panel the user had already collapsed does not get the mark, so widening the window later
    // leaves it collapsed.
    if (narrow && !collapsed().value()) {
        state.collapsedForWidth = true;
        collapsed() = true;
    } else if (!narrow && state.collapsedForWidth) {
        // The mark is dropped once used. The switch in the brand row drops it too, and then this
        // branch is skipped and the user's choice stays.
        state.collapsedForWidth = false;
        collapsed() = false;
    }
}

int& SideNavigation::entryScroll()
{
    static int offset = 0;
    return offset;
}

QList<SideNavTile*> SideNavigation::tiles() const
{
    // Searches the current content at any depth; the list is empty while there is no content.
    return m_content ? m_content->findChildren<SideNavTile*>() : QList<SideNavTile*>{};
}

QSize SideNavigation::sizeHint() const
{
    return {width(), 600};
}

void SideNavigation::setPanelWidth(int width)
{
    // Called for each step of the animation through the panelWidth property. A fixed width binds
    // the surrounding layout, so the page beside the panel follows the movement.
    setFixedWidth(width);
    updateForm();
}

void SideNavigation::updateForm()
{
    // Expanding from 68 to 232 px stays compact up to 159 and switches at 160. While collapsing,
    // the flag alone makes it compact, whatever the width still is.
    const bool compact = collapsed().value() || width() < kCompactBelowWidth;
    if (compact != m_compact) {
        m_compact = compact;
        scheduleRebuild();
    }
}

void SideNavigation::animateToFlag()
{
    // Starting from the present width lets a second click in mid-movement turn the panel round
    // without a jump.
    m_animation->stop();
    m_animation->setStartValue(width());
    m_animation->setEndValue(collapsed().value() ? kCollapsedWidth : kExpandedWidth);
    m_animation->start();
    // Collapsing goes compact at once; expanding waits until the panel is wide enough.
    updateForm();
}

void SideNavigation::scheduleRebuild()
{
    // Queued: the request may come from inside a click on the very button that is replaced,
    // and a burst of changes (user, then mode) redraws once.
    if (m_rebuildQueued) {
        return;
    }
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, &SideNavigation::rebuild, Qt::QueuedConnection);
}

void SideNavigation::rebuild()
{
    // Cleared before the work, so a change that arrives during the build can queue another one.
    m_rebuildQueued = false;
    const AppTheme& active = activeTheme();
    const SideNavTheme& theme = sideNavTheme(active);
    // Recorded before the style sheet is set, because setting it sends a StyleChange to
    // changeEvent, which compares the theme with this value and would otherwise queue a needless
    // second rebuild.
    m_builtDark = active.isDark();
    if (styleSheet() != theme.styleSheet) {
        setStyleSheet(theme.styleSheet);
    }

    // Deleting the content also deletes the list, the selected tile and the user block; the
    // QPointer members to them become null by themselves. With nobody signed in, m_userBlock
    // simply stays null.
    delete m_content;
    m_entriesPlaced = false;
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* logo
        = new AppLogo(std::nullopt, m_compact ? kCompactLogoHeight : kLogoHeight, !m_builtDark, content);
    logo->setObjectName(u"sideNavLogo"_s);
    column->addSpacing(m_compact ? 16 : 18);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(m_compact ? 12 : 14);
    column->addWidget(buildBrandRow(content));
    column->addWidget(new SideNavDivider(content));
    // The only stretching item: the list takes the height left over, which keeps the user block at
    // the bottom.
    column->addWidget(buildEntryList(content), 1);
    column->addWidget(new SideNavDivider(content));
    if (QWidget* user = buildUserBlock(content)) {
        column->addWidget(user);
    }
    m_layout->addWidget(content);
    // A layout would only show it on the next turn of the event loop, a frame late.
    content->show();
    m_content = content;
    restoreEntryScroll();
    update();
}

void SideNavigation::restoreEntryScroll()
{
    // Until the panel has its height the list has no range, and the offset would be clamped to 0.
    if (!m_entries || m_entriesPlaced || height() <= 0 || !isVisible()) {
        return;
    }
    // Sizes the list now rather than at the next paint, so the offset and the tile's place exist.
    if (layout()) {
        layout()->activate();
    }
    if (m_content && m_content->layout()) {
        m_content->layout()->activate();
    }
    if (QWidget* list = m_entries->widget(); list && list->layout()) {
        list->layout()->activate();
        list->resize(m_entries->viewport()->width(), list->layout()->sizeHint().height());
    }
    QScrollBar* bar = m_entries->verticalScrollBar();
    // The stored offset comes first and the selected tile second, so the list moves only as far as
    // needed to show that tile.
    bar->setValue(entryScroll());
    if (m_selectedTile) {
        m_entries->ensureWidgetVisible(m_selectedTile, 0, kListMargin);
    }
    entryScroll() = bar->value();
    m_entriesPlaced = true;
    // Connected last, so values clamped during the layout above do not overwrite the shared
    // offset. The connection ends with the scroll bar at the next rebuild.
    connect(bar, &QScrollBar::valueChanged, this, [](int value) { entryScroll() = value; });
}

QWidget* SideNavigation::buildBrandRow(QWidget* parent)
{
    const SideNavTheme& theme = sideNavTheme(activeTheme());
    auto* row = new QWidget(parent);
    row->setObjectName(u"sideNavBrandRow"_s);
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(0);
    auto toggle = [] {
        // Marks the state as the user's own choice before the flag is written, so the next
        // widening of the window does not undo it.
        railState().collapsedForWidth = false;
        collapsed() = !collapsed().value();
    };
    if (m_compact) {
        layout->setContentsMargins(0, 0, 0, 12);
        auto* expand
            = new SideNavIconButton(IconGlyph::sidebarExpand, true, trKey(u"core.nav.expand"_s), row);
        expand->setObjectName(u"sideNavExpand"_s);
        connect(expand, &QAbstractButton::clicked, this, toggle);
        layout->addWidget(expand, 0, Qt::AlignHCenter);
        return row;
    }
    setDirectionalMargins(layout, this, 16, 0, 10, 12);
    layout->addWidget(new SideNavBrandMark(row));
    layout->addSpacing(10);
    QFont titleFont = theme.theme.font(kBrandTitleSize, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    auto* title = panelText(u"POS"_s, titleFont, theme.palette.text, row);
    layout->addWidget(title, 1);
    auto* collapse
        = new SideNavIconButton(IconGlyph::sidebarCollapse, true, trKey(u"core.nav.collapse"_s), row);
    collapse->setObjectName(u"sideNavCollapse"_s);
    connect(collapse, &QAbstractButton::clicked, this, toggle);
    layout->addWidget(collapse);
    return row;
}

QWidget* SideNavigation::buildEntryList(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(u"sideNavEntries"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // A click between the tiles must not pull the focus into the panel.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // In the narrow rail a scroll bar would push the icons off the centre line; the wheel and
    // the touchpad still scroll it.
    if (m_compact) {
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);

    // Has no parent yet; setWidget below hands it to the scroll area, which then owns and deletes
    // it.
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(kListMargin, kListMargin, kListMargin, kListMargin);
    layout->setSpacing(0);
    const SessionService* session = m_session.data();
    const bool cafe = m_businessMode && m_businessMode->cafeFeaturesOn();
    const QList<NavItem> items = visibleNavItems(
        [session](Permission permission) { return session && session->hasPermission(permission); }, cafe);
    for (const NavItem& item : items) {
        auto* tile = new SideNavTile(item, item.route == m_selectedRoute, m_compact, list);
        if (item.route == m_selectedRoute) {
            m_selectedTile = tile;
        }
        // The route is copied into the lambda, since the item belongs to a local list that is gone
        // when the tile is clicked.
        connect(tile, &QAbstractButton::clicked, this, [this, route = item.route] { open(route); });
        layout->addWidget(tile);
        layout->addSpacing(m_compact ? kCompactTileGap : kTileGap);
    }
    layout->addStretch(1);
    scroll->setWidget(list);
    // QScrollArea paints its widget by default; the panel's own background shows through.
    list->setAutoFillBackground(false);
    m_entries = scroll;
    return scroll;
}

QWidget* SideNavigation::buildUserBlock(QWidget* parent)
{
    const std::optional<User> user = m_session ? m_session->currentUser() : std::nullopt;
    if (!user) {
        // The caller leaves the block out then; the divider above it stays.
        return nullptr;
    }
    const SideNavTheme& theme = sideNavTheme(activeTheme());
    const QString roleText = userRoleLabel(user->role);
    auto* block = new QWidget(parent);
    block->setObjectName(u"sideNavUser"_s);
    auto* signOutButton = new SideNavIconButton(IconGlyph::logout, true, trKey(u"core.nav.logout"_s), block);
    signOutButton->setObjectName(u"sideNavSignOut"_s);
    connect(signOutButton, &QAbstractButton::clicked, this, [this, signOutButton] {
        // Disabled at once, so a second click cannot start another sign-out while the first is
        // still running.
        signOutButton->setEnabled(false);
        signOut();
    });
    auto* avatar = new SideNavAvatar(block);
    // Everybody's own-account card is on the users screen, whose entry not every role sees.
    block->setCursor(Qt::PointingHandCursor);
    block->setToolTip(trKey(u"core.nav.users"_s));
    block->installEventFilter(this);
    m_userBlock = block;

    if (m_compact) {
        auto* layout = new QVBoxLayout(block);
        layout->setContentsMargins(0, 10, 0, 10);
        layout->setSpacing(0);
        avatar->setToolTip(user->fullName + u" · "_s + roleText);
        layout->addWidget(avatar, 0, Qt::AlignHCenter);
        layout->addSpacing(4);
        layout->addWidget(signOutButton, 0, Qt::AlignHCenter);
        return block;
    }
    auto* layout = new QHBoxLayout(block);
    setDirectionalMargins(layout, this, 12, 10, 8, 12);
    layout->setSpacing(0);
    layout->addWidget(avatar);
    layout->addSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name
        = panelText(user->fullName, theme.theme.font(kNameSize, QFont::DemiBold), theme.palette.text, block);
    name->setObjectName(u"sideNavUserName"_s);
    auto* role = panelText(roleText, theme.theme.font(kRoleSize), theme.palette.muted, block);
    role->setObjectName(u"sideNavUserRole"_s);
    texts->addWidget(name);
    texts->addWidget(role);
    layout->addLayout(texts, 1);
    layout->addWidget(signOutButton);
    return block;
}

void SideNavigation::open(const QString& route)
{
    Router* router = services().find<Router>();
    // Read again: the route may have moved on since the panel was built.
    if (!router || router->currentPath() == route) {
        return;
    }
    router->replace(route);
}

void SideNavigation::signOut()
{
    // The task is static and gets no pointer to the panel, so it can go on after the panel is
    // destroyed.
    runDetached(u"SideNavigation.signOut"_s, signOutAndLeave());
}

QCoro::Task<> SideNavigation::signOutAndLeave()
{
    // Touches no widget: the panel is gone once the sign-in screen replaces its screen.
    if (SessionService* session = findSessionService()) {
        co_await session->logout();
    }
    // Looked up after the wait, not before it, so no pointer is carried across. This step also
    // runs when there is no session service.
    if (Router* router = services().find<Router>()) {
        router->clearAndGo(u"/login"_s);
    }
}

bool SideNavigation::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release and only inside the block, so pressing, dragging away and letting go
    // does nothing. A handled release is consumed here; open ignores it when the users screen is
    // already current.
    if (watched == m_userBlock && event->type() == QEvent::MouseButtonRelease) {
        const auto* release = static_cast<QMouseEvent*>(event);
        if (release->button() == Qt::LeftButton
            && m_userBlock->rect().contains(release->position().toPoint())) {
            open(u"/users"_s);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SideNavigation::paintEvent(QPaintEvent*)
{
    const SideNavTheme& theme = sideNavTheme(activeTheme());
    QPainter painter(this);
    painter.fillRect(rect(), theme.palette.background);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = theme.edgeLineWidth;
    // Along the edge that faces the page: the right one left to right, the left one in Arabic.
    const qreal x = layoutDirection() == Qt::RightToLeft ? line / 2.0 : width() - line / 2.0;
    painter.setPen(QPen(theme.palette.divider, line));
    painter.drawLine(QPointF(x, 0), QPointF(x, height()));
}

void SideNavigation::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateForm();
    restoreEntryScroll();
}

void SideNavigation::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    restoreEntryScroll();
}

void SideNavigation::changeEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    // Palette and style events also come without a change between dark and light; only a real flip
    // since the last build is worth a rebuild.
    const bool themeFlipped = (type == QEvent::PaletteChange || type == QEvent::StyleChange)
        && activeTheme().isDark() != m_builtDark;
    if (type == QEvent::LayoutDirectionChange || themeFlipped) {
        scheduleRebuild();
    }
    QWidget::changeEvent(event);
}

} // namespace zavod
