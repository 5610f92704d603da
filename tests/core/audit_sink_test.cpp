/*
 * Checks that audit requests reach whichever sink is registered and that auditing never fails the
 * action being audited. A recording sink stands in for the real one: it keeps a short text for
 * each request or, when told to, throws, and in that case the outcome is read from the captured
 * log.
 */
#include "core/audit_sink.h"
#include "core/service_registry.h"
#include "support/log_capture.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Keeps what it is given; or, told to fail, fails the way a broken sink would.
class RecordingSink : public AuditSink {
public:
    using ServiceInterfaces = std::tuple<AuditSink>;

    QCoro::Task<> log(AuditRequest request) override
    {
        // Thrown inside a coroutine, the error is kept in the task and comes out where the task is
        // awaited.
        if (failing) {
            throw std::runtime_error("disk full");
        }
        // Action and entity id joined, as in "product.update|p1"; a request without an id leaves
        // the part after the bar empty.
        received.append(request.action + u'|' + request.entityId.value_or(QString()));
        co_return;
    }

    bool failing = false;
    QStringList received;
};

class AuditSinkTest : public test::TempHomeTest { };

TEST_F(AuditSinkTest, RowsGoToTheRegisteredSinkAndNothingHappensWithoutOne)
{
    // No sink is registered yet, so this request is dropped, and it must not turn up in the list
    // checked below.
    test::await(logAudit({u"product.update"_s, u"Price changed"_s, u"product"_s, u"p1"_s, std::nullopt}));

    auto& sink = services().registerPermanent(std::make_shared<RecordingSink>());
    test::await(logAudit({u"product.update"_s, u"Price changed"_s, u"product"_s, u"p1"_s, std::nullopt}));
    test::await(logAudit({u"settings.update"_s, std::nullopt, u"app_setting"_s, u"locale"_s, std::nullopt}));
    EXPECT_EQ(sink.received, (QStringList{u"product.update|p1"_s, u"settings.update|locale"_s}));
}

TEST_F(AuditSinkTest, ASinkThatThrowsIsLoggedAndTheCallerCarriesOn)
{
    auto& sink = services().registerPermanent(std::make_shared<RecordingSink>());
    sink.failing = true;
    test::ScopedLogCapture capture;
    EXPECT_NO_THROW(
        test::await(logAudit({u"customer.create"_s, u"x"_s, u"customer"_s, u"c1"_s, std::nullopt})));
    // Exactly one warning, naming the action and the reason, is all that remains of the failed
    // request.
    const QList<QString> warnings = capture.texts(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings.first(), u"logAudit(\"customer.create\") failed: disk full"_s);
}

} // namespace
} // namespace zavod
