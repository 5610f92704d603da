#pragma once

#include <QWidget>

class QAbstractButton;

namespace zavod {

// The two segments "Password" and "PIN", exactly one of them selected.
class LoginModeSwitch : public QWidget {
    Q_OBJECT
public:
    explicit LoginModeSwitch(QWidget* parent = nullptr);

    void setPinMode(bool pinMode);
    bool pinMode() const { return m_pinMode; }
    QAbstractButton* passwordSegment() const { return m_password; }
    QAbstractButton* pinSegment() const { return m_pin; }

Q_SIGNALS:
    // The user chose a segment (also the one already selected).
    void chosen(bool pinMode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* m_password;
    QAbstractButton* m_pin;
    bool m_pinMode = false;
};

} // namespace zavod
