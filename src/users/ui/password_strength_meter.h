#pragma once

#include "users/password_strength.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace zavod {

// How strong the password being typed is: a thin rounded bar filled a quarter for weak up to
// full for strong, with the strength's name beside it in the same colour. Nothing but a gap
// while the password is empty.
class PasswordStrengthMeter : public QWidget {
    Q_OBJECT
public:
    explicit PasswordStrengthMeter(QWidget* parent = nullptr);

    void setPassword(const QString& password);
    // Nothing while the password is empty.
    std::optional<PasswordStrength> strength() const { return m_strength; }
    QString label() const;
    QColor color() const;
    qreal fraction() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    std::optional<PasswordStrength> m_strength;
};

} // namespace zavod
