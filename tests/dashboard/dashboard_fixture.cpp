/*
 * Builds the state the dashboard tests start from and takes it down again. SetUp adds the alert
 * memory and a signed-in owner to the base fixture, addProduct stores products dated from the
 * fixture clock, and openDashboard loads expiry values from them. expiry() dereferences those
 * values, so openDashboard has to run first.
 */
#include "dashboard_fixture.h"

#include "core/clock.h"
#include "core/service_registry.h"
#include "dashboard/expiry_alert_memory.h"
#include "data/business_mode_service.h"
#include "data/seed.h"
#include "products/expiry.h"
#include "support/test_accounts.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void DashboardTest::SetUp()
{
    ScreensTest::SetUp();
    services().registerPermanent(std::make_shared<ExpiryAlertMemory>());
    signInAsOwner();
    clearNotifications();
}

void DashboardTest::TearDown()
{
    if (m_expiry) {
        m_expiry->close();
    }
    m_expiry.reset();
    ScreensTest::TearDown();
}

QDate DashboardTest::today()
{
    return dateOnly(Clock::current().now());
}

Product DashboardTest::addProduct(const QString& name, std::optional<int> days, double stock)
{
    Product product;
    product.name = name;
    product.salePrice = 100;
    // Without days the expiry date stays unset; 0 means today and -1 yesterday.
    if (days) {
        product.expiryDate = today().addDays(*days);
    }
    product.stockQty = stock;
    return await(products.create(product));
}

void DashboardTest::setMode(ModeService mode)
{
    if (mode == ModeService::none) {
        return;
    }
    auto service = std::make_shared<BusinessModeService>();
    service->mode = mode == ModeService::retail ? u"retail"_s : u"cafe"_s;
    services().registerPermanent(service);
}

void DashboardTest::signInAgain(const QString& username)
{
    await(session().logout());
    const QString password = username == u"admin"_s ? initialOwnerPassword() : kPassword;
    await(signInKnown(session(), username, password));
}

DashboardExpiry& DashboardTest::openDashboard()
{
    // A second call closes and destroys the previous values, so a reference returned earlier must
    // not be used after it.
    if (m_expiry) {
        m_expiry->close();
    }
    m_expiry = std::make_unique<DashboardExpiry>();
    await(m_expiry->loadExpiry());
    return *m_expiry;
}

} // namespace zavod::test
