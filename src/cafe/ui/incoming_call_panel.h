#pragma once

#include "cafe/incoming_call_controller.h"
#include "cafe/ui/incoming_call_widgets.h"
#include "core/ui/app_dialog.h"

#include <QPointer>
#include <QProperty>

#include <memory>
#include <vector>

namespace zavod {

// The incoming-call popup: the header of the shown call, a scrolling body (the new-caller form,
// the caller's open orders, the recent sales) and the action bar. At most 460 x 780 and never
// taller than its window less 24 px. Redraws whenever the shown call, the waiting calls or the
// busy flag change. Escape acts as its close button; a click outside does nothing.
class IncomingCallPanel : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 460;
    static constexpr int kMaxHeight = 780;
    static constexpr int kWindowMargin = 24;
    static constexpr int kMinBodyHeight = 60;

    IncomingCallPanel(IncomingCallController& controller, QWidget* parent);
    ~IncomingCallPanel() override;

    // The popup's own close, for the controller: the dialog ends accepted.
    void closeFromController() { accept(); }
    QWidget* body() const { return m_body; }

public Q_SLOTS:
    // Escape and the window's close: the next waiting call, or the popup closes.
    void reject() override;

private:
    void scheduleRender();
    void render();
    int availableHeight() const;

    QPointer<IncomingCallController> m_controller;
    IncomingCallPopupState m_ring;
    NewCallerFormState m_form;
    QString m_formCallId;
    QWidget* m_body = nullptr;
    bool m_renderQueued = false;
    std::vector<QPropertyNotifier> m_watches;
};

// Shows the popup over the main window, with the barcode scanner paused while it is open.
class QtIncomingCallPopupHost final : public IncomingCallPopupHost {
public:
    explicit QtIncomingCallPopupHost(QWidget* window);
    QCoro::Task<> showPopup(IncomingCallController& controller) override;
    bool isPopupOpen() const override;
    void closePopup() override;
    void raisePopup() override;

private:
    QPointer<QWidget> m_window;
    QPointer<IncomingCallPanel> m_panel;
};

} // namespace zavod
