/*
 * Draws the controller's properties as a table and sends the user's choices back as detached
 * controller tasks. Search, paging and the chip do not change the table's rows themselves: the
 * controller changes its properties, the watches schedule a render, and `render()` reads
 * everything again. Each render keeps the drawn rows in `m_shown`, which the row buttons and
 * `buildRowMenu()` look up later.
 */
#include "users/ui/users_view.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/property_watch.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/filter_chip.h"
#include "core/ui/icons.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"
#include "users/ui/credential_dialog.h"
#include "users/ui/user_badges.h"
#include "users/ui/user_form_dialog.h"
#include "users/user_row_actions.h"
#include "users/users_controller.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The order must match both the column list below and the order in which `render()` appends the
// cells of a row.
enum Column { usernameColumn, fullNameColumn, roleColumn, statusColumn, lastLoginColumn, actionsColumn };

QList<DataColumn> usersColumns()
{
    QList<DataColumn> columns{
        {trKey(u"users.colUsername"_s), ColumnSize::medium},
        {trKey(u"users.colFullName"_s), ColumnSize::large},
        {trKey(u"users.colRole"_s), ColumnSize::small},
        {trKey(u"users.colStatus"_s), ColumnSize::small},
        {trKey(u"users.colLastLogin"_s), ColumnSize::medium},
        {QString(), ColumnSize::small},
    };
    columns[actionsColumn].fixedWidth = UsersView::kActionsColumnWidth;
    return columns;
}

// Gives an empty id when nobody is signed in, which `render()` then matches with no row.
QString idOf(const std::optional<User>& user)
{
    return user ? user->id : QString();
}

QWidget* usernameCell(const QString& username, bool isSelf)
{
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* name = new AutoDirectionText(username);
    name->setFont(activeTheme().font(activeTheme().dataTable.cellTextSize, QFont::Medium));
    name->setMaxLines(1);
    name->setElide(true);
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(name, 0);
    if (isSelf) {
        row->addWidget(makeYouBadge());
    }
    return cell;
}

// Drops the bool so the action can be passed on as a task without a result. The action is taken by
// value, so this coroutine's frame owns it while it waits; an exception from it still reaches
// whoever awaits.
QCoro::Task<> withoutResult(QCoro::Task<bool> action)
{
    co_await std::move(action);
}

QIcon menuIcon(IconGlyph glyph, bool danger = false)
{
    const ColorScheme& scheme = activeTheme().scheme;
    return glyphIcon(glyph, danger ? scheme.error : scheme.onSurfaceVariant);
}

} // namespace

// The controls get the controller's current values before their signals are connected, so filling
// them in does not send the same values back as a user's choice.
UsersView::UsersView(UsersController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_table = new AppDataTable(usersColumns());
    m_table->setMinimumTableWidth(kMinimumTableWidth);
    m_table->enableSearch(trKey(u"users.searchHint"_s), controller.search.value());
    m_chip = new FilterChip(trKey(u"users.showInactive"_s));
    m_chip->setChecked(controller.showInactive.value());
    m_table->addFilter(m_chip);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_table);

    connect(m_table, &AppDataTable::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"UsersController.setSearch"_s, m_controller->setSearch(text));
        }
    });
    connect(m_table, &AppDataTable::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"UsersController.loadPage"_s, m_controller->loadPage(page));
        }
    });
    connect(m_chip, &QAbstractButton::toggled, this, [this](bool checked) {
        if (m_controller) {
            runDetached(u"UsersController.setShowInactive"_s, m_controller->setShowInactive(checked));
        }
    });
    // The notifiers must be kept: a `QPropertyNotifier` stops watching when it is destroyed. The
    // busy flag is followed by the table itself and causes no render.
    m_watches
        = onAnyChange({&controller.users, &controller.total, &controller.page, &controller.search,
                          &controller.showInactive, &controller.currentUser, &controller.canManageUsers},
            [this] { scheduleRender(); });
    m_watches.push_back(m_table->followLoading(controller.busy));
    // The first drawing is direct; later ones go through `scheduleRender()`.
    render();
}

void UsersView::scheduleRender()
{
    m_render.run([this] { render(); });
}

void UsersView::render()
{
    if (!m_controller) {
        return;
    }
    // Kept as a copy so that row numbers passed to `buildRowMenu()` refer to the rows drawn, even
    // if the controller's list has changed since.
    m_shown = m_controller->users.value();
    const QString me = idOf(m_controller->currentUser.value());
    m_table->setItems(m_shown, [this, &me](const User& user) {
        DataRow row;
        // The test for an empty id keeps a row from being marked as one's own when nobody is
        // signed in.
        const bool isSelf = !me.isEmpty() && user.id == me;
        row << DataCell::ofWidget([name = user.username, isSelf] { return usernameCell(name, isSelf); });
        row << DataCell(user.fullName);
        row << DataCell::ofWidget([role = user.role] { return makeUserRoleBadge(role); });
        row << DataCell::ofWidget([active = user.isActive] { return makeUserStatusChip(active); });
        // Isolated, so that date and time keep their order inside right-to-left text.
        row << DataCell(
            user.lastLoginAt ? ltrIsolate(formatDateTime(*user.lastLoginAt)) : trKey(u"users.never"_s));
        row << DataCell::ofWidget([this, user] { return actionsButton(user); });
        return row;
    });
    m_table->setPage(m_controller->page.value(), m_controller->total.value());
    // `toggled` is emitted only when the state really changes, so after a click has gone through
    // the controller this call finds the chip already set and the round ends.
    m_chip->setChecked(m_controller->showInactive.value());
    renderEmptyState();
}

// Expects a live controller, which `render()` has checked. The empty state is rebuilt only when
// the answer to "is there a search text" changes.
void UsersView::renderEmptyState()
{
    const bool forSearch = !m_controller->search.value().isEmpty();
    // An optional without a value equals neither true nor false, so the first call goes on and
    // sets the empty state.
    if (m_emptyForSearch == forSearch) {
        return;
    }
    m_emptyForSearch = forSearch;
    auto* create = new AppButton(trKey(u"users.newUser"_s));
    create->setGlyph(IconGlyph::add);
    create->setOnPressed([this] {
        if (m_controller) {
            UserFormDialog::open(m_controller, std::nullopt, this);
        }
    });
    m_table->setEmptyState(trKey(u"users.emptyTitle"_s),
        trKey(forSearch ? u"users.emptyMessageSearch"_s : u"users.emptyMessageFirst"_s), create);
}

// The handler remembers the account's id, not its row, and looks the row up when clicked. If the
// account has left `m_shown` by then, no menu opens.
QWidget* UsersView::actionsButton(const User& user)
{
    auto* button = new QToolButton;
    button->setIcon(glyphIcon(IconGlyph::moreVertical, activeTheme().scheme.onSurfaceVariant));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(trKey(u"users.actions"_s));
    button->setAutoRaise(true);
    const QString id = user.id;
    connect(button, &QToolButton::clicked, this, [this, button, id] {
        for (int row = 0; row < m_shown.size(); ++row) {
            if (m_shown[row].id == id) {
                QMenu* menu = buildRowMenu(row);
                // The menu has this view as parent and would otherwise pile up with each click
                // until the view is destroyed.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                // The button sits at the row's end: the menu opens towards the table, under it.
                const bool rtl = button->layoutDirection() == Qt::RightToLeft;
                // Left to right, the right edges line up: with a button 30 wide and a menu 180
                // wide, left is -150, so the menu spans -150 to 30. Right to left, the left edges
                // line up at 0.
                const int left = rtl ? 0 : button->width() - menu->sizeHint().width();
                menu->popup(button->mapToGlobal(QPoint(left, button->height())));
                return;
            }
        }
    });
    return button;
}

// A row outside `m_shown` gives an empty menu, not null. The rights are worked out when the menu
// is built and decide which entries are enabled.
QMenu* UsersView::buildRowMenu(int row)
{
    auto* menu = new QMenu(this);
    if (row < 0 || row >= m_shown.size()) {
        return menu;
    }
    // The handlers capture this copy, so a reload while the menu is open cannot switch them to
    // another account.
    const User user = m_shown[row];
    QPointer<UsersController> controller = m_controller;
    // Without a controller the actions are worked out for nobody, with no right to manage.
    const UserRowActions allowed = controller
        ? userRowActions(user, idOf(controller->currentUser.value()), controller->canManageUsers.value())
        : userRowActions(user, QString(), false);
    // The menu is the context of the connection, so the handlers go away with it. The danger
    // colour is used only while the entry is enabled; a disabled one keeps the normal colour.
    const auto add
        = [menu](IconGlyph glyph, const QString& key, bool enabled, auto onChosen, bool danger = false) {
              QAction* action = menu->addAction(menuIcon(glyph, danger && enabled), trKey(key));
              action->setEnabled(enabled);
              QObject::connect(action, &QAction::triggered, menu, onChosen);
              return action;
          };
    add(IconGlyph::edit, u"users.edit"_s, allowed.canEdit, [this, controller, user] {
        if (controller) {
            UserFormDialog::open(controller, user, this);
        }
    });
    add(IconGlyph::key, u"users.resetPassword"_s, allowed.canResetPassword, [this, controller, user] {
        if (controller) {
            CredentialDialog::openForUser(controller, user, CredentialMode::password, this);
        }
    });
    add(IconGlyph::dialpad, u"users.setPin"_s, allowed.canSetPin, [this, controller, user] {
        if (controller) {
            CredentialDialog::openForUser(controller, user, CredentialMode::pin, this);
        }
    });
    menu->addSeparator();
    // The menu holds either the deactivate entry or the reactivate entry, not both.
    if (allowed.showsDeactivate) {
        add(
            IconGlyph::block, allowed.deactivateLabelKey, allowed.canDeactivate,
            [controller, user] {
                if (controller) {
                    runDetached(u"UsersController.confirmAndDeactivate"_s,
                        withoutResult(controller->confirmAndDeactivate(user)));
                }
            },
            true);
    } else {
        add(IconGlyph::restore, u"users.reactivate"_s, allowed.canReactivate, [controller, user] {
            if (controller) {
                runDetached(
                    u"UsersController.reactivateUser"_s, withoutResult(controller->reactivateUser(user)));
            }
        });
    }
    return menu;
}

} // namespace zavod
