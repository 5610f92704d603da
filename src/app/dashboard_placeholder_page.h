#pragma once

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <optional>

namespace zavod {

class DashboardExpiry;
class DashboardExpiryCard;
class ExpiryAlertHost;

// The dashboard until its figures come: its title, and in retail mode the expiry card, with the
// expiry alert over it. Owns the expiry values, loads them when it opens and again when
// products, stock or settings change.
class DashboardPlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit DashboardPlaceholderPage(QWidget* parent = nullptr);
    ~DashboardPlaceholderPage() override;

    DashboardExpiry& expiry() const { return *m_expiry; }
    ExpiryAlertHost* alertHost() const { return m_host; }
    // Null in café mode.
    DashboardExpiryCard* card() const;

private:
    void placeCard();

    DashboardExpiry* m_expiry;
    ExpiryAlertHost* m_host = nullptr;
    QWidget* m_column = nullptr;
    QPointer<DashboardExpiryCard> m_card;
    std::optional<QPropertyNotifier> m_modeWatch;
};

} // namespace zavod
