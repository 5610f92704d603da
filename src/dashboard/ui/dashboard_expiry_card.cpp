/*
 * Shows expired and soon-to-expire products under a header with a selector for the warning window.
 * Changes to the watched properties start a zero-interval timer, and rebuild then updates the icon
 * and subtitle and creates the selector and the body again from current values. arrangeSections
 * runs after each rebuild and resize to fit header and sections to the width. The selector saves
 * through a coroutine that holds only a guarded pointer to the data source.
 */
#include "dashboard/ui/dashboard_expiry_card.h"

#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "dashboard/dashboard_expiry.h"
#include "dashboard/ui/expiry_empty_state.h"
#include "dashboard/ui/expiry_section.h"
#include "dashboard/ui/expiry_window_selector.h"
#include "products/ui/expiry_colors.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kIconSize = 22;
constexpr int kPadding = 16;
constexpr int kSectionGap = 24;

// Takes the guarded pointer by value so that the coroutine owns its copy. If the data source is
// gone, the save reports false and nothing is called.
QCoro::Task<bool> saveThrough(QPointer<DashboardExpiry> expiry, int days)
{
    if (!expiry) {
        co_return false;
    }
    co_return co_await expiry->saveExpiryWarningDays(days);
}

} // namespace

DashboardExpiryCard::DashboardExpiryCard(DashboardExpiry& expiry, QWidget* parent)
    : QFrame(parent)
    , m_expiry(&expiry)
{
    setStyleRole(this, u"card"_s);
    // The size hint is the greatest height, so the card does not stretch when the column has room
    // to spare.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    const AppTheme& theme = activeTheme();

    m_icon = new GlyphView(IconGlyph::warning, kIconSize,
        [](const AppTheme& current) { return current.scheme.onSurfaceVariant; });
    auto* title = new QLabel(trKey(u"expiry.title"_s));
    title->setFont(theme.font(16, QFont::DemiBold));
    m_subtitle = new QLabel;
    m_subtitle->setWordWrap(true);
    setStyleRole(m_subtitle, u"muted"_s);
    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    titles->addWidget(title);
    titles->addWidget(m_subtitle);
    auto* identity = new QHBoxLayout;
    identity->setContentsMargins(0, 0, 0, 0);
    identity->setSpacing(10);
    identity->addWidget(m_icon, 0, Qt::AlignTop);
    identity->addLayout(titles, 1);

    m_headerRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_headerRow->setContentsMargins(0, 0, 0, 0);
    m_headerRow->setSpacing(12);
    m_headerRow->addLayout(identity, 1);

    m_body = new QWidget;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(14);
    column->addLayout(m_headerRow);
    column->addWidget(m_body);

    // Changes to several properties in one go end in a single rebuild once the event loop runs.
    m_rebuild.setSingleShot(true);
    m_rebuild.setInterval(0);
    connect(&m_rebuild, &QTimer::timeout, this, &DashboardExpiryCard::rebuild);
    m_watches = onAnyChange({&expiry.expiryWarningDays, &expiry.expiredCount, &expiry.expiringCount,
                                &expiry.expiredProducts, &expiry.expiringProducts, &expiry.canManageProducts},
        [this] { scheduleRebuild(); });
    rebuild();
}

DashboardExpiryCard::~DashboardExpiryCard() = default;

void DashboardExpiryCard::scheduleRebuild()
{
    m_rebuild.start();
}

// Reads all values once at the start, so the icon, header and body show the same state. A direct
// call stops the timer and thereby replaces a waiting run.
void DashboardExpiryCard::rebuild()
{
    m_rebuild.stop();
    if (!m_expiry) {
        return;
    }
    DashboardExpiry& expiry = *m_expiry;
    const int window = expiry.expiryWarningDays.value();
    const int expired = expiry.expiredCount.value();
    const int expiring = expiry.expiringCount.value();
    const bool canManage = expiry.canManageProducts.value();
    const QString windowLabel = expiryDaysLabel(window);

    if (expired + expiring > 0) {
        // Expired products outrank those expiring soon: one expired and five expiring give the
        // expired colour, none and five the soon colour.
        const ExpiryStatus lead = expired >= 1 ? ExpiryStatus::expired : ExpiryStatus::soon;
        m_icon->setColor([lead](const AppTheme& current) { return expiryStatusColor(lead, current); });
    } else {
        m_icon->setColor([](const AppTheme& current) { return current.scheme.onSurfaceVariant; });
    }
    m_icon->update();
    m_subtitle->setText(trKey(u"expiry.dashboard.subtitle"_s, {{u"window"_s, windowLabel}}));

    // The selector is created with its window and permission, so a change of either needs a new
    // one.
    delete m_selector;
    // The handler captures this guarded copy and not the card, so it depends on neither the card
    // nor the data source staying alive.
    QPointer<DashboardExpiry> target = m_expiry;
    m_selector = new ExpiryWindowSelector(
        window, canManage, [target](int days) { return saveThrough(target, days); });
    m_headerRow->addWidget(m_selector, 0, Qt::AlignLeading | Qt::AlignTop);

    // The body is rebuilt whole: it holds nothing the user typed.
    delete m_body;
    m_body = new QWidget;
    // These widgets were children of the deleted body, so the pointers are cleared before the
    // branches below set the ones that apply.
    m_expired = nullptr;
    m_soon = nullptr;
    m_empty = nullptr;
    auto* bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    // The sections' layout went with the old body too; null tells arrangeSections and
    // sectionsSideBySide that there are no sections.
    m_sections = nullptr;
    if (expired + expiring > 0) {
        std::function<void()> viewExpired;
        std::function<void()> viewSoon;
        // Without the permission both handlers stay empty and the sections offer no way to the
        // product list.
        if (canManage) {
            viewExpired = [] { openProductsWithExpiryFilter(ExpiryFilter::expired); };
            viewSoon = [] { openProductsWithExpiryFilter(ExpiryFilter::expiringSoon); };
        }
        // Both sections are made as soon as either count is above zero; the other one then carries
        // its own text for none.
        m_expired = new ExpirySection({ExpiryStatus::expired, trKey(u"expiry.dashboard.expired"_s),
            trKey(u"expiry.dashboard.noneExpired"_s), expired, expiry.expiredProducts.value(), window,
            viewExpired});
        m_soon = new ExpirySection(
            {ExpiryStatus::soon, trKey(u"expiry.dashboard.soon"_s, {{u"window"_s, windowLabel}}),
                trKey(u"expiry.dashboard.noneSoon"_s, {{u"window"_s, windowLabel}}), expiring,
                expiry.expiringProducts.value(), window, viewSoon});
        m_sections = new QBoxLayout(QBoxLayout::LeftToRight);
        m_sections->setContentsMargins(0, 0, 0, 0);
        m_sections->setSpacing(kSectionGap);
        m_sections->addWidget(m_expired, 1);
        m_sections->addWidget(m_soon, 1);
        bodyColumn->addLayout(m_sections);
    } else {
        m_empty = new ExpiryEmptyState(windowLabel);
        bodyColumn->addWidget(m_empty);
    }
    layout()->addWidget(m_body);
    // The new layout starts side by side whatever the width, and a rebuild need not bring a resize
    // event, so the direction is set here.
    arrangeSections();
}

bool DashboardExpiryCard::sectionsSideBySide() const
{
    // False also when the empty state is shown, as there is no sections layout then.
    return m_sections && m_sections->direction() == QBoxLayout::LeftToRight;
}

QString DashboardExpiryCard::subtitle() const
{
    return m_subtitle->text();
}

// Chooses both directions from the current width alone, so it can be called repeatedly in either
// state.
void DashboardExpiryCard::arrangeSections()
{
    if (m_sections) {
        m_sections->setDirection(
            width() >= kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }
    // The header wraps: the chip goes under the title when both do not fit on one line.
    const int needed = m_headerRow->itemAt(0)->sizeHint().width() + m_headerRow->spacing()
        + (m_selector ? m_selector->sizeHint().width() : 0) + 2 * kPadding;
    // With a title block of 300 pixels and a selector of 150, 300 + 12 + 150 + 32 = 494 pixels are
    // needed; at 493 the selector moves below.
    m_headerRow->setDirection(width() >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void DashboardExpiryCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    arrangeSections();
}

} // namespace zavod
