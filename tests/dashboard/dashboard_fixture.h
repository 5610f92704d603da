#pragma once

#include "dashboard/dashboard_expiry.h"
#include "products/product.h"
#include "products/product_repository.h"
#include "users/screens_fixture.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>

namespace zavod::test {

enum class ModeService { none, retail, cafe };

// A fresh database with the start-up services (the expiry alert memory among them), a recording
// notification sink and the owner "admin" signed in; products are dated from the fixture clock's
// today.
class DashboardTest : public ScreensTest {
public:
    void SetUp() override;
    void TearDown() override;

    // The local calendar day of the clock's time.
    static QDate today();
    // An active product expiring `days` after today (none: no expiry date).
    Product addProduct(const QString& name, std::optional<int> days, double stock = 4);
    // Registers the business-mode service in the given mode, or none at all.
    void setMode(ModeService mode);
    // Signs out whoever is signed in and signs in as `username` again: a new sign-in.
    void signInAgain(const QString& username = QStringLiteral("admin"));
    // A new set of expiry values, as a newly opened dashboard has, loaded once.
    DashboardExpiry& openDashboard();
    DashboardExpiry& expiry() { return *m_expiry; }

    ProductRepository products;

private:
    std::unique_ptr<DashboardExpiry> m_expiry;
};

} // namespace zavod::test
