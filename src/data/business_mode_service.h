#pragma once

#include "core/change_event_bus.h"
#include "data/settings_repository.h"

#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zavod {

enum class CheckoutMode { direct, selectPayment };

// "direct" / "select_payment"
QString checkoutModeText(CheckoutMode mode);
// The mode whose stored text equals `text` trimmed and lower-cased; direct otherwise.
CheckoutMode parseCheckoutMode(const std::optional<QString>& text);
// "cafe", "restaurant" or "retail" (trimmed, lower-cased); "cafe" for anything else.
QString parseBusinessMode(const std::optional<QString>& text);
// Every mode but "retail" has the café features.
bool isCafeBusinessMode(const QString& mode);

// Holds the business mode and follows changes of the "business_mode" setting. Long-lived.
class BusinessModeService : public QObject {
    Q_OBJECT
public:
    BusinessModeService();

    // Loads the mode; follows the settings events when the bus is registered.
    QCoro::Task<BusinessModeService*> init();
    QCoro::Task<> reload();
    void close();

    bool cafeFeaturesOn() const { return isCafeBusinessMode(mode.value()); }

    QProperty<QString> mode{QStringLiteral("cafe")};

private:
    SettingsRepository m_settings;
    std::unique_ptr<ChangeSubscription> m_subscription;
};

// False when no BusinessModeService is registered.
bool cafeFeaturesEnabled();

} // namespace zavod
