#pragma once

#include <QFrame>
#include <QPointer>
#include <QPropertyNotifier>

#include <vector>

namespace zavod {

class PosController;

// The call the cart was started from, in the café header while the till keeps it: the number,
// the customer (the one picked on the till, else the call's) with their previous orders, their
// history, and a close button that lets the call go, so that the order saved next is not linked
// to it.
class CallLinkBanner : public QFrame {
    Q_OBJECT
public:
    explicit CallLinkBanner(PosController& controller, QWidget* parent = nullptr);

    // The caller line as shown: "New caller" or "<name> · <n> previous orders".
    QString summary() const;
    void hideCall();

private:
    void rebuild();

    QPointer<PosController> m_controller;
    QPointer<QWidget> m_content;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
