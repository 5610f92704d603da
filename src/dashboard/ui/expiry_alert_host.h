#pragma once

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class DashboardExpiry;
class ExpiryAlertDialog;

// Wraps the dashboard's body and shows the expiry alert when the expiry values ask for it: at
// once when the request comes while the body is on screen, or after the first frame when it was
// already there. The request is cleared before the dialog opens, so it shows once. Leaving the
// dashboard destroys the host and with it the watch.
class ExpiryAlertHost : public QWidget {
    Q_OBJECT
public:
    ExpiryAlertHost(DashboardExpiry& expiry, QWidget* body, QWidget* parent = nullptr);
    ~ExpiryAlertHost() override;

    QWidget* body() const { return m_body; }
    // The alert while it is open; null otherwise.
    ExpiryAlertDialog* openAlert() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void requestChanged();
    QCoro::Task<> showAlert();

    QPointer<DashboardExpiry> m_expiry;
    QWidget* m_body;
    QPointer<ExpiryAlertDialog> m_dialog;
    std::optional<QPropertyNotifier> m_watch;
    bool m_shownOnce = false;
};

} // namespace zavod
