/*
 * Sets up and clears what the cash dialog tests share on top of the base UI fixture. SetUp resets
 * the money settings and registers the recording sink and the scanner before it makes the window;
 * TearDown destroys the window first and runs the base clean-up last.
 */
#include "shift_dialogs_fixture.h"

#include "core/money.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void ShiftDialogsTest::SetUp()
{
    UiTest::SetUp();
    setCurrentMoneySettings(MoneySettings());
    auto sink = std::make_shared<RecordingNotificationSink>();
    m_sink = sink.get();
    services().registerPermanent<NotificationSink>(sink);
    m_scanner = &services().registerPermanent(std::make_shared<ScannerInputService>());
    m_window.emplace(QSize(1280, 800));
}

void ShiftDialogsTest::TearDown()
{
    // Dialogs go before the services they use.
    m_window.reset();
    m_scanner = nullptr;
    m_sink = nullptr;
    setCurrentMoneySettings(MoneySettings());
    UiTest::TearDown();
}

ShiftSummary ShiftDialogsTest::daySummary()
{
    ShiftSummary s;
    s.salesCount = 14;
    s.salesTotal = 64250;
    s.returnsTotal = 1200;
    s.expensesTotal = 875;
    // The two payments add up to the sales total: 28700 + 35550 = 64250.
    s.paymentsByMethod = {{u"cash"_s, 28700}, {u"card"_s, 35550}};
    s.openingCash = 10000;
    s.expectedCash = 38575;
    return s;
}

} // namespace zavod::test
