#pragma once

#include "core/debouncer.h"
#include "users/user.h"
#include "users/users_controller.h"

#include <QList>
#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QMenu;

namespace zavod {

class AppDataTable;
class FilterChip;

// The list of accounts for those who manage them: search, the inactive filter, one page of
// accounts with their role and status, and a menu of actions on each row. It renders the
// controller's state and forwards choices; the list itself follows the users change events.
class UsersView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumTableWidth = 900;
    static constexpr int kActionsColumnWidth = 56;

    explicit UsersView(UsersController& controller, QWidget* parent = nullptr);

    AppDataTable* table() const { return m_table; }
    FilterChip* showInactiveChip() const { return m_chip; }
    // A new menu of the row's actions as the signed-in user may use them now; the caller owns it.
    QMenu* buildRowMenu(int row);

private:
    void scheduleRender();
    void render();
    void renderEmptyState();
    QWidget* actionsButton(const User& user);

    QPointer<UsersController> m_controller;
    AppDataTable* m_table;
    FilterChip* m_chip;
    QList<User> m_shown;
    std::vector<QPropertyNotifier> m_watches;
    std::optional<bool> m_emptyForSearch;
    // A reload changes users, total and page one after the other: they are drawn once for all.
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
