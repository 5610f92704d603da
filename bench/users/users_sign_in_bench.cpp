// A failed password sign-in for a name nobody holds against one for the first owner's name with
// a wrong password, through the session service on a real database file: both must pay one bcrypt
// round, so that the answer's delay does not tell which names exist. Both sides are our own code,
// so the medians come as one COMPARE line, not a BENCH line; the run fails when either side takes
// more than twice the other's time.
#include "bench_harness.h"
#include "core/await_blocking.h"
#include "core/change_event_bus.h"
#include "core/errors.h"
#include "core/service_registry.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "users/session_service.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

constexpr int kCheckRounds = 9;

// Caught inside the coroutine: a task that ends in an exception never lets a nested wait return.
QCoro::Task<bool> isRefused(SessionService* session, QString name)
{
    try {
        co_await session->signInWithPassword(std::move(name), u"not-the-password-1"_s);
    } catch (const AuthException&) {
        co_return true;
    }
    co_return false;
}

// One refused attempt; any other outcome stops the run.
void failSignIn(SessionService& session, const QString& name)
{
    require(awaitBlocking(isRefused(&session, name)), "a refused sign-in for " + name.toStdString());
}

int run()
{
    QTemporaryDir home;
    require(home.isValid(), "a temporary folder");
    DatabaseService& db = DatabaseService::instance();
    db.setDatabasePathForTests(home.filePath(u"pos.db"_s));
    services().registerPermanent(std::make_shared<ChangeEventBus>());
    awaitBlocking(db.database());
    auto session = std::make_shared<SessionService>();
    services().registerPermanent(session);

    const QString known = initialOwnerUsername();
    const QString unknown = u"nobody.here"_s;
    require(awaitBlocking(session->users().findByUsername(known)).has_value(), "the first owner exists");
    require(!awaitBlocking(session->users().findByUsername(unknown)).has_value(), "the unknown name is free");

    // The bound first, by turns, so that a busy moment of the machine hits both sides alike.
    std::vector<double> unknownTimes;
    std::vector<double> knownTimes;
    for (int i = 0; i < kCheckRounds; ++i) {
        unknownTimes.push_back(elapsedMs([&] { failSignIn(*session, unknown); }));
        knownTimes.push_back(elapsedMs([&] { failSignIn(*session, known); }));
    }
    const double ratio = median(unknownTimes) / median(knownTimes);
    std::printf("CHECK users_sign_in_unknown_name ratio=%.3f (bound 0.5..2)\n", ratio);
    require(ratio >= 0.5 && ratio <= 2.0, "an unknown name within 2x of a known one's time");

    compareOurs(
        "users_sign_in_unknown_name", [&] { failSignIn(*session, unknown); },
        [&] { failSignIn(*session, known); }, {.samples = 15});

    services().shutdown();
    db.shutdown();
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
