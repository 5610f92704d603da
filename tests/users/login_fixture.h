#pragma once

#include "core/router.h"
#include "support/recording_notification_sink.h"
#include "support/users_fixture.h"
#include "support/wait_for.h"
#include "users/login_controller.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

namespace zavod::test {

// A fresh database with the session, audit trail and bus of start-up, a router whose "/login"
// route registers a `LoginController` under its scope as the program's binding does, and every
// notification recorded. The login route is open and its controller initialised.
class LoginTest : public UsersTest {
public:
    void SetUp() override;
    void TearDown() override;

    // The open route's controller; null once a sign-in has left the route.
    LoginController* controller() const;
    Router& router() { return *m_router; }
    // Reopens "/login" with a fresh, initialised controller (after seeding users, say).
    void reopen();

    // Waits until the controller has finished the sign-in it started, or has left the route.
    bool waitForSignIn();

    // The keyboard focus requests of the current controller, in order.
    QList<LoginFocus> focusRequests;
    RecordingNotificationSink* notifications = nullptr;

private:
    std::shared_ptr<Router> m_router;
};

} // namespace zavod::test
