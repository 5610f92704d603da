#pragma once

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

namespace zavod {

class DashboardBody;
class DashboardController;
class DashboardRangePicker;
class ExpiryAlertHost;
class LoadingOverlay;

// The "/dashboard" page: the title with the range picker, and the board under the expiry alert
// host and the loading overlay of the first load.
class DashboardView : public QWidget {
    Q_OBJECT
public:
    explicit DashboardView(DashboardController& controller, QWidget* parent = nullptr);
    ~DashboardView() override;

    DashboardBody* body() const { return m_body; }
    DashboardRangePicker* rangePicker() const { return m_picker; }
    ExpiryAlertHost* alertHost() const { return m_host; }
    LoadingOverlay* overlay() const { return m_overlay; }

private:
    QPointer<DashboardController> m_controller;
    DashboardRangePicker* m_picker;
    DashboardBody* m_body;
    LoadingOverlay* m_overlay;
    ExpiryAlertHost* m_host;
    QPropertyNotifier m_busyWatch;
};

} // namespace zavod
