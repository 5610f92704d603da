#pragma once

#include <QWidget>

namespace zavod {

// A user's initials in a round badge; muted for a user who cannot sign in by PIN.
class UserAvatar : public QWidget {
    Q_OBJECT
public:
    UserAvatar(int diameter, QWidget* parent = nullptr);

    void setInitials(const QString& initials);
    void setMuted(bool muted);
    QString initials() const { return m_initials; }
    bool isMuted() const { return m_muted; }

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_diameter;
    QString m_initials;
    bool m_muted = false;
};

} // namespace zavod
