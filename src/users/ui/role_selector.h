#pragma once

#include "users/user_role.h"

#include <QWidget>

class QComboBox;

namespace zavod {

class LabeledField;

// The role field of the user form: the four roles, each listed with its name and a line on what
// it may do; the closed selector shows the name alone. Locked, it cannot be changed and says why.
class RoleSelector : public QWidget {
    Q_OBJECT
public:
    explicit RoleSelector(UserRole role, QWidget* parent = nullptr);

    UserRole role() const { return m_role; }
    void setRole(UserRole role);
    void setLocked(bool locked);
    bool isLocked() const;

    QComboBox* comboBox() const { return m_combo; }
    QString helper() const;

Q_SIGNALS:
    void roleChanged(zavod::UserRole role);

private:
    UserRole m_role;
    QComboBox* m_combo;
    LabeledField* m_field;
};

// What each role may do, in one line.
QString userRoleDescription(UserRole role);

} // namespace zavod
