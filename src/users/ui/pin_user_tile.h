#pragma once

#include "users/user.h"

#include <QAbstractButton>

namespace zavod {

// One row of the PIN picker: avatar, full name, user line, and a forward arrow for a user with
// a PIN or "No PIN" for one without. Pressing it reports the user.
class PinUserTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit PinUserTile(const User& user, QWidget* parent = nullptr);

    const User& user() const { return m_user; }

Q_SIGNALS:
    void picked(const zavod::User& user);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    User m_user;
};

} // namespace zavod
