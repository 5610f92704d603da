#pragma once

#include "users/user_role.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace zavod {

// A small rounded label: its text in one colour on a 12 % tint of that colour. Without a colour of
// its own it takes the theme's primary colour when it paints, so it follows theme switches.
class TintedBadge : public QWidget {
    Q_OBJECT
public:
    TintedBadge(const QString& label, std::optional<QColor> color, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    QColor color() const;
    // The tint as painted over the theme's surface, and the text colour on it: color(), moved just
    // far enough towards white or black to read at 4.5:1 in either theme.
    QColor fillColor() const;
    QColor textColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString m_label;
    std::optional<QColor> m_color;
};

// Owner purple, admin the theme's primary colour (nothing), manager teal, cashier grey.
std::optional<QColor> userRoleColor(UserRole role);
// The role's name in its colour.
TintedBadge* makeUserRoleBadge(UserRole role);
// "Active" in green or "Inactive" in grey.
TintedBadge* makeUserStatusChip(bool active);
// "You", on the signed-in user's own row.
TintedBadge* makeYouBadge();

} // namespace zavod
