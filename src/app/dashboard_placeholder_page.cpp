/*
 * Shows a title and, outside café mode, an expiry card, all wrapped in a host that puts the expiry
 * alert over them. Card and host both read one DashboardExpiry object, so it is made first and
 * closed last. A watch on the business mode adds or removes the card while the page is open.
 */
#include "app/dashboard_placeholder_page.h"

#include "app/placeholder_page.h"
#include "core/service_registry.h"
#include "core/ui/scroll_panel.h"
#include "dashboard/dashboard_expiry.h"
#include "dashboard/ui/dashboard_expiry_card.h"
#include "dashboard/ui/expiry_alert_host.h"
#include "settings/business_mode_service.h"

#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kCardGap = 16;

} // namespace

DashboardPlaceholderPage::DashboardPlaceholderPage(QWidget* parent)
    : QWidget(parent)
    , m_expiry(new DashboardExpiry(this))
{
    setObjectName(u"placeholder:/dashboard"_s);
    m_column = new QWidget;
    auto* cards = new QVBoxLayout(m_column);
    cards->setContentsMargins(24, 16, 24, 24);
    cards->setSpacing(kCardGap);
    auto* title = new PlaceholderPage(u"core.nav.dashboard"_s, u"/dashboard"_s);
    // PlaceholderPage has named itself "placeholder:/dashboard", the name this page carries;
    // clearing it leaves one widget to be found by that name.
    title->setObjectName(QString());
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    cards->addWidget(title);
    cards->addStretch(1);

    m_host = new ExpiryAlertHost(*m_expiry, new ScrollPanel(m_column));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_host);

    if (BusinessModeService* mode = services().find<BusinessModeService>()) {
        m_modeWatch = mode->mode.addNotifier([this] { placeCard(); });
    }
    placeCard();
    m_expiry->open();
}

DashboardPlaceholderPage::~DashboardPlaceholderPage()
{
    // Stops the watch first, so that a mode change cannot call `placeCard` during the teardown.
    m_modeWatch.reset();
    // The card and the alert host watch the expiry values: they go first.
    delete m_host;
    m_expiry->close();
}

DashboardExpiryCard* DashboardPlaceholderPage::card() const
{
    return m_card.data();
}

void DashboardPlaceholderPage::placeCard()
{
    const bool retail = !cafeFeaturesEnabled();
    // Calling this again in the same mode changes nothing.
    if (retail && !m_card) {
        m_card = new DashboardExpiryCard(*m_expiry);
        // Right after the first card.
        static_cast<QVBoxLayout*>(m_column->layout())->insertWidget(1, m_card);
    } else if (!retail && m_card) {
        // The QPointer turns null by itself, so a later return to retail mode makes a new card.
        delete m_card;
    }
}

} // namespace zavod
