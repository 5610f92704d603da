#pragma once

#include "app/root_application.h"
#include "navigation/ui/main_layout.h"
#include "support/ui/ui_fixture.h"
#include "users/session_service.h"
#include "users/user.h"

#include <QMainWindow>

#include <memory>

namespace zavod::test {

// The program as start-up builds it, on a fresh pos.db: every long-lived service, the root
// application in a shown 1280 x 800 main window (with its scanner key filter), on "/login".
// The shared collapse flag of the side navigation starts expanded in every test.
class NavTest : public UiTest {
protected:
    // `withBusinessMode` false starts the same services but the business-mode one.
    explicit NavTest(bool withBusinessMode = true)
        : m_withBusinessMode(withBusinessMode)
    {
    }

    void SetUp() override;
    void TearDown() override;

    SessionService& session();
    Router& router() { return m_root->router(); }
    RootApplication& root() { return *m_root; }
    QMainWindow& window() { return *m_window; }

    // Signs in through the session service: the first-run owner "admin" for the owner, a new
    // account of `role` otherwise.
    User signInAs(UserRole role);
    void setBusinessMode(const QString& mode);

    // The screen of the current route as a page frame (null for the sign-in screen).
    MainLayout* page() const;
    // Empties the stack and opens `path`, then lets queued redraws run.
    MainLayout* openOnly(const QString& path);

private:
    bool m_withBusinessMode;
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<RootApplication> m_root;
};

} // namespace zavod::test
