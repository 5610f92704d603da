/*
 * Shows one page of customers in a table and turns row clicks, searches, paging and the debt chip
 * into controller calls. Those calls run detached, and the table is redrawn from the controller's
 * properties, with one render for a burst of changes and the loading state applied separately. A
 * copy of the customers last drawn is kept, so that a row number finds the customer the user saw.
 * Each row also has a button that builds a menu for its customer, where editing and deactivating
 * depend on the permission to manage customers.
 */
#include "customers/ui/customer_list_panel.h"

#include "core/async.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_data_table.h"
#include "core/ui/filter_chip.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "customers/customers_controller.h"
#include "customers/ui/customer_form_dialog.h"
#include "users/ui/user_badges.h"

#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The values index the list in customerColumns(), and render() appends its cells in the same
// order, so a column added or moved has to change in all three places.
enum Column { nameColumn, phoneColumn, balanceColumn, loyaltyColumn, statusColumn, actionsColumn };

constexpr int kAllColumnsFrom = 640;
const QColor kActiveGreen{0x2E, 0x7D, 0x32};
const QColor kInactiveGrey{0x9E, 0x9E, 0x9E};

QList<DataColumn> customerColumns()
{
    QList<DataColumn> columns{
        {trKey(u"customers.colName"_s), ColumnSize::large},
        {trKey(u"customers.colPhone"_s), ColumnSize::medium},
        {trKey(u"customers.colCreditBalance"_s), ColumnSize::medium, true},
        {trKey(u"customers.colLoyalty"_s), ColumnSize::small, true},
        {trKey(u"customers.colStatus"_s), ColumnSize::small},
        {QString(), ColumnSize::small},
    };
    columns[actionsColumn].fixedWidth = CustomerListPanel::kActionsColumnWidth;
    // Names, phones and amounts keep room enough to be read whole: below that the list scrolls
    // sideways rather than cutting them short. Beside the open customer in a small window the
    // points and the status give way first; the panel shows both.
    columns[nameColumn].minimumWidth = 150;
    columns[phoneColumn].minimumWidth = 120;
    columns[balanceColumn].minimumWidth = 110;
    columns[loyaltyColumn].minimumWidth = 80;
    columns[statusColumn].minimumWidth = 90;
    // With the 56 of the actions column the minimum widths add up to 606; once loyalty and status
    // (80 and 90) are hidden, 436 remain.
    columns[loyaltyColumn].hideBelow = kAllColumnsFrom;
    columns[statusColumn].hideBelow = kAllColumnsFrom;
    return columns;
}

QWidget* statusChip(bool active)
{
    return active ? new TintedBadge(trKey(u"customers.statusActive"_s), kActiveGreen)
                  : new TintedBadge(trKey(u"customers.statusInactive"_s), kInactiveGrey);
}

QIcon menuIcon(IconGlyph glyph, bool danger = false)
{
    const ColorScheme& scheme = activeTheme().scheme;
    return glyphIcon(glyph, danger ? scheme.error : scheme.onSurfaceVariant);
}

// Lets a task with a bool answer go to runDetached() as one without; the answer is dropped.
QCoro::Task<> withoutResult(QCoro::Task<bool> action)
{
    co_await std::move(action);
}

} // namespace

CustomerListPanel::CustomerListPanel(CustomersController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_table = new AppDataTable(customerColumns());
    m_table->setMinimumTableWidth(kMinimumTableWidth);
    m_table->enableSearch(trKey(u"customers.searchHint"_s), controller.searchText.value());
    m_owingOnly = new FilterChip(trKey(u"customers.withDebtOnly"_s));
    // Set before toggled is connected, so the starting state does not come back as a request.
    m_owingOnly->setChecked(controller.owingOnly.value());
    m_table->addFilter(m_owingOnly);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_table);

    connect(m_table, &AppDataTable::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"CustomersController.setSearch"_s, m_controller->setSearch(text));
        }
    });
    connect(m_owingOnly, &FilterChip::toggled, this, [this](bool on) {
        // render() sets the chip as well, which can raise this signal. The comparison ends the
        // echo: when owingOnly has become true in the controller, the chip reports true, finds
        // true already there, and nothing is loaded again.
        if (m_controller && on != m_controller->owingOnly.value()) {
            runDetached(u"CustomersController.setOwingOnly"_s, m_controller->setOwingOnly(on));
        }
    });
    connect(m_table, &AppDataTable::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"CustomersController.loadPage"_s, m_controller->loadPage(page));
        }
    });
    connect(m_table, &AppDataTable::rowClicked, this, [this](int row) {
        // The row number counts into m_shown, the rows as drawn. The controller may already hold a
        // newer page that still waits for its render, where the same number is another customer.
        if (m_controller && row >= 0 && row < m_shown.size()) {
            runDetached(u"CustomersController.selectCustomer"_s, m_controller->selectCustomer(m_shown[row]));
        }
    });
    m_watches
        = onAnyChange({&controller.customers, &controller.total, &controller.page, &controller.searchText,
                          &controller.owingOnly, &controller.canManageCustomers},
            [this] { scheduleRender(); });
    // Kept out of the debounced render, so a change of loading alone leaves the rows as they are.
    // addNotifier() reports only later changes, which is why the present value is set by hand
    // below.
    m_watches.push_back(controller.listLoading.addNotifier([this] {
        if (m_controller) {
            m_table->setLoading(m_controller->listLoading.value());
        }
    }));
    m_table->setLoading(controller.listLoading.value());
    render();
}

void CustomerListPanel::scheduleRender()
{
    m_render.run([this] { render(); });
}

void CustomerListPanel::render()
{
    if (!m_controller) {
        return;
    }
    m_shown = m_controller->customers.value();
    const QColor debt = activeTheme().scheme.error;
    m_table->setItems(m_shown, [this, &debt](const Customer& customer) {
        DataRow row;
        row << DataCell(customer.name);
        // Isolated, so that a number typed with "+" or blanks keeps its order in right-to-left text.
        const QString phone = customer.phone.value_or(QString()).trimmed();
        row << DataCell(phone.isEmpty() ? u"\u2014"_s : ltrIsolate(phone));
        DataCell balance(ltrIsolate(formatMoney(customer.creditBalance)));
        // Only a balance above zero is marked as debt, bold and in the error colour; zero or a
        // negative balance stays plain.
        if (customer.creditBalance > 0) {
            balance.color = debt;
            balance.bold = true;
        }
        row << balance;
        row << DataCell(QString::number(customer.loyaltyPoints));
        // The cell factories capture by value, so they do not depend on the customer reference
        // passed to this row builder.
        row << DataCell::ofWidget([active = customer.isActive] { return statusChip(active); });
        row << DataCell::ofWidget([this, customer] { return actionsButton(customer); });
        return row;
    });
    m_table->setPage(m_controller->page.value(), m_controller->total.value());
    m_owingOnly->setChecked(m_controller->owingOnly.value());
    renderEmptyState();
}

void CustomerListPanel::renderEmptyState()
{
    const bool forSearch = !m_controller->searchText.value().isEmpty();
    // m_emptyForSearch starts without a value, which equals neither true nor false, so the first
    // call sets the text. After that only a switch between an empty and a filled search does:
    // going from "a" to "ab" is true both times and returns here.
    if (m_emptyForSearch == forSearch) {
        return;
    }
    m_emptyForSearch = forSearch;
    m_table->setEmptyState(trKey(u"customers.emptyTitle"_s),
        trKey(forSearch ? u"customers.emptyMessageSearch"_s : u"customers.emptyMessageFirst"_s));
}

QWidget* CustomerListPanel::actionsButton(const Customer& customer)
{
    auto* button = new QToolButton;
    button->setIcon(glyphIcon(IconGlyph::moreVertical, activeTheme().scheme.onSurfaceVariant));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(trKey(u"customers.actions"_s));
    button->setAutoRaise(true);
    // The customer is copied into the handler, so the menu acts on the row as it was drawn.
    connect(button, &QToolButton::clicked, this, [this, button, customer] {
        QMenu* menu = buildRowMenu(customer);
        // The menu is a child of the panel, so without this each click would leave one behind
        // until the panel goes. It is set here and not in buildRowMenu(), so a menu built directly
        // is not deleted by closing it.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The button sits at the row's end: the menu opens towards the table, under it.
        const bool rtl = button->layoutDirection() == Qt::RightToLeft;
        // From left to right, a button 24 wide and a menu 160 wide give -136, which lines up their
        // right edges; from right to left, 0 lines up their left edges.
        const int left = rtl ? 0 : button->width() - menu->sizeHint().width();
        menu->popup(button->mapToGlobal(QPoint(left, button->height())));
    });
    return button;
}

QMenu* CustomerListPanel::buildRowMenu(const Customer& customer)
{
    auto* menu = new QMenu(this);
    QPointer<CustomersController> controller = m_controller;
    // Read once: a later change of the permission does not alter a menu already built.
    const bool canManage = controller && controller->canManageCustomers.value();
    // The menu is the context of each connection, so the handlers go with it. An entry gets the
    // danger colour only while it is enabled.
    const auto add = [menu](IconGlyph glyph, const QString& key, bool enabled, auto onChosen, bool danger) {
        QAction* action = menu->addAction(menuIcon(glyph, danger && enabled), trKey(key));
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, menu, onChosen);
        return action;
    };
    add(
        IconGlyph::eye, u"customers.open"_s, true,
        [controller, customer] {
            if (controller) {
                runDetached(u"CustomersController.selectCustomer"_s, controller->selectCustomer(customer));
            }
        },
        false);
    add(
        IconGlyph::edit, u"customers.edit"_s, canManage,
        [this, controller, customer] {
            if (controller) {
                CustomerFormDialog::open(controller, customer, this);
            }
        },
        false);
    // Shown but greyed out for a customer who is already inactive, even with the permission.
    add(
        IconGlyph::block, u"customers.deactivate"_s, canManage && customer.isActive,
        [controller, customer] {
            if (controller) {
                runDetached(u"CustomersController.confirmDeactivate"_s,
                    withoutResult(controller->confirmDeactivate(customer)));
            }
        },
        true);
    return menu;
}

} // namespace zavod
