#pragma once

#include "cafe/waiter_card_content.h"

#include <QFrame>
#include <QString>

class QLabel;
class QToolButton;

namespace zavod {

// One waiter of the waiters screen: the avatar with its initials (and a green dot while a phone
// of his is connected), name, user name and PIN badge, his action menu, the figures of today,
// whether he is online, and his disabled and permission chips. A disabled waiter's card is drawn
// at 60 % opacity. A click on the card asks for "edit".
class WaiterCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr qreal kDisabledOpacity = 0.6;

    explicit WaiterCard(WaiterCardContent content, QWidget* parent = nullptr);

    const WaiterCardContent& content() const { return m_content; }
    QLabel* presenceLabel() const { return m_presence; }
    QToolButton* menuButton() const { return m_menu; }
    // The card's opacity: 1, or kDisabledOpacity for a disabled waiter.
    qreal opacity() const;

Q_SIGNALS:
    void actionRequested(const QString& key);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WaiterCardContent m_content;
    QLabel* m_presence;
    QToolButton* m_menu;
};

} // namespace zavod
