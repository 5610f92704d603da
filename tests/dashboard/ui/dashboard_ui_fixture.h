#pragma once

#include "dashboard/dashboard_controller.h"
#include "dashboard/dashboard_fixture.h"
#include "support/ui/ui_fixture.h"

#include <QPixmap>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace zavod {
class DashboardView;
class Router;
class ScannerInputService;
} // namespace zavod

namespace zavod::test {

// The dashboard fixture with a shown window that pages live in and dialogs open over, in the
// light theme and English unless the test changes them, a barcode scanner detector and a router
// with the dashboard and the products screen (neither builds a page), on the dashboard.
class DashboardUiTest : public DashboardTest {
public:
    void SetUp() override;
    void TearDown() override;

    QWidget* window() const { return m_window->widget(); }
    void show(QWidget* page) { m_window->show(page); }
    template <typename T> T* openDialog() const { return m_window->openDialog<T>(); }
    QPixmap grabWithDialogs() const { return m_window->grabWithDialogs(); }
    ScannerInputService& scanner() { return *m_scanner; }
    Router& router() { return *m_router; }
    // A dashboard as its route opens it: a new controller, opened, and its page (not yet shown).
    // The controller lives until the window has gone.
    DashboardView* newDashboardPage();
    DashboardController& lastController() const { return *m_controllers.back(); }

private:
    std::optional<TestWindow> m_window;
    ScannerInputService* m_scanner = nullptr;
    std::shared_ptr<Router> m_router;
    std::vector<std::unique_ptr<DashboardController>> m_controllers;
};

} // namespace zavod::test
