/*
 * Turns setting texts into modes and keeps the current business mode in step with the stored
 * setting. init() loads it once and then, if a bus is registered, starts a reload on each
 * delivered settings change until close() cancels the subscription. Missing or unknown texts fall
 * back to a default instead of failing.
 */
#include "data/business_mode_service.h"

#include "core/async.h"
#include "core/service_registry.h"

namespace zavod {

using namespace Qt::StringLiterals;

QString checkoutModeText(CheckoutMode mode)
{
    return mode == CheckoutMode::selectPayment ? u"select_payment"_s : u"direct"_s;
}

CheckoutMode parseCheckoutMode(const std::optional<QString>& text)
{
    QString value = text.value_or(QString()).trimmed().toLower();
    // Comparing against checkoutModeText() keeps reading and writing in agreement; a new mode must
    // join this list to be recognised.
    for (CheckoutMode mode : {CheckoutMode::direct, CheckoutMode::selectPayment}) {
        if (value == checkoutModeText(mode)) {
            return mode;
        }
    }
    return CheckoutMode::direct;
}

QString parseBusinessMode(const std::optional<QString>& text)
{
    QString value = text.value_or(QString()).trimmed().toLower();
    if (value == u"cafe"_s || value == u"restaurant"_s || value == u"retail"_s) {
        return value;
    }
    return u"cafe"_s;
}

bool isCafeBusinessMode(const QString& mode)
{
    // The comparison is exact, so "Retail" would count as a café mode; pass text that went through
    // parseBusinessMode().
    return mode != u"retail"_s;
}

BusinessModeService::BusinessModeService() = default;

QCoro::Task<BusinessModeService*> BusinessModeService::init()
{
    co_await reload();
    if (ChangeEventBus* bus = services().find<ChangeEventBus>()) {
        m_subscription = bus->on({DataDomain::settings});
        connect(m_subscription.get(), &ChangeSubscription::delivered, this, [this] {
            // A failed reload keeps the mode in force.
            runDetached(u"BusinessModeService.reload"_s, reload());
        });
    }
    co_return this;
}

QCoro::Task<> BusinessModeService::reload()
{
    // A reload heard at the end of the program can answer after the service has gone.
    QPointer<BusinessModeService> self(this);
    const std::optional<QString> stored = co_await m_settings.get(u"business_mode"_s);
    if (!stillAlive(self)) {
        co_return;
    }
    // QProperty notifies only when the value differs, so a reload that finds the same mode
    // disturbs no observer.
    mode = parseBusinessMode(stored);
}

void BusinessModeService::close()
{
    // Does nothing before init() has subscribed or when called again.
    if (m_subscription) {
        m_subscription->cancel();
        m_subscription.reset();
    }
}

bool cafeFeaturesEnabled()
{
    const BusinessModeService* service = services().find<BusinessModeService>();
    return service && service->cafeFeaturesOn();
}

} // namespace zavod
