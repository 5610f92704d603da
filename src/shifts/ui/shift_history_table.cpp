/*
 * Shows the controller's shift history as a table and turns clicks, searches and filter choices
 * into controller calls. Nothing is filtered here: a choice goes to the controller, whose
 * properties change, and the watches on them redraw the rows or the filter widgets. Row changes
 * pass through a debouncer, while the loading state and the filters are updated at once. The flag
 * m_rendering marks the time in which the filter widgets are set from the controller, so that
 * their signals are not taken for user input.
 */
#include "shifts/ui/shift_history_table.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_data_table.h"
#include "core/ui/order_status_badge.h"
#include "core/ui/search_field.h"
#include "core/ui/settings_blocks.h"
#include "core/ui/theme.h"
#include "shifts/shift_display.h"
#include "shifts/shifts_controller.h"
#include "shifts/ui/shift_details_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kDash = u"\u2014"_s;
const QColor kOpenGreen(0x2E, 0x7D, 0x32);

// The order here must match the Column enum in the header and the order in which render() appends
// its cells. A new or moved column has to change in all three places.
QList<DataColumn> historyColumns()
{
    return {
        {trKey(u"shifts.colOperator"_s), ColumnSize::large},
        {trKey(u"shifts.colOpened"_s), ColumnSize::medium},
        {trKey(u"shifts.colClosed"_s), ColumnSize::medium},
        {trKey(u"shifts.colStatus"_s), ColumnSize::small},
        {trKey(u"shifts.colOpening"_s), ColumnSize::small, true},
        {trKey(u"shifts.colExpected"_s), ColumnSize::small, true},
        {trKey(u"shifts.colCounted"_s), ColumnSize::small, true},
        {trKey(u"shifts.colVariance"_s), ColumnSize::small, true},
    };
}

// Tests whether an amount is present, not its value, so 0 is shown as money and only a missing
// amount becomes a dash.
QString amountOrDash(const std::optional<qint64>& amount)
{
    return amount ? formatMoney(*amount) : kDash;
}

// Builds a new widget without a parent on each call, leaving it to the table to place. The stretch
// after the chip takes up the spare width, which keeps the chip at the left of its cell.
QWidget* statusChip(ShiftStatus status)
{
    const bool open = status == ShiftStatus::open;
    auto* chip = new OrderStatusBadge(trKey(open ? u"shifts.statusOpen"_s : u"shifts.statusClosed"_s),
        open ? kOpenGreen : activeTheme().scheme.onSurfaceVariant);
    chip->setCompact(true);
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(chip);
    row->addStretch();
    return cell;
}

} // namespace

ShiftHistoryTable::ShiftHistoryTable(ShiftsController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_table = new AppDataTable(historyColumns());
    m_table->setMinimumTableWidth(kMinimumTableWidth);
    // Starts with the search the controller already holds, so a table made anew shows the text
    // that its rows are filtered by.
    m_table->enableSearch(trKey(u"shifts.searchOperatorHint"_s), controller.operatorSearch.value());
    m_table->setEmptyState(trKey(u"shifts.emptyTitle"_s), trKey(u"shifts.emptyMessage"_s));

    m_status = new QComboBox;
    // This item must stay first: renderPermissions() selects index 0 when the controller has no
    // status filter. The other two carry the status name as data, by which they are found again.
    m_status->addItem(trKey(u"shifts.allStatuses"_s), QString());
    m_status->addItem(trKey(u"shifts.statusOpen"_s), shiftStatusName(ShiftStatus::open));
    m_status->addItem(trKey(u"shifts.statusClosed"_s), shiftStatusName(ShiftStatus::closed));
    m_status->setAccessibleName(trKey(u"shifts.colStatus"_s));
    m_table->addFilter(m_status);

    m_allUsersRow = new QWidget;
    auto* switchRow = new QHBoxLayout(m_allUsersRow);
    switchRow->setContentsMargins(0, 0, 0, 0);
    switchRow->setSpacing(8);
    m_allUsers = new ToggleSwitch;
    m_allUsers->setAccessibleName(trKey(u"shifts.allUsers"_s));
    auto* switchLabel = new QLabel(trKey(u"shifts.allUsers"_s));
    switchLabel->setBuddy(m_allUsers);
    switchRow->addWidget(m_allUsers);
    switchRow->addWidget(switchLabel);
    m_table->addFilter(m_allUsersRow);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_table);

    // The search field is hidden without this permission, and the check here keeps a search from
    // reaching the controller in that case too.
    connect(m_table, &AppDataTable::searchChanged, this, [this](const QString& text) {
        if (m_controller && m_controller->canViewAllShifts.value()) {
            runDetached(u"ShiftsController.setOperatorSearch"_s, m_controller->setOperatorSearch(text));
        }
    });
    connect(m_table, &AppDataTable::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"ShiftsController.loadHistory"_s, m_controller->loadHistory(page));
        }
    });
    // QComboBox emits activated for a choice by the user and not for setCurrentIndex(), so a
    // selection made by renderPermissions() does not start a reload.
    connect(m_status, &QComboBox::activated, this, [this](int index) {
        if (!m_controller || m_rendering) {
            return;
        }
        runDetached(u"ShiftsController.setStatusFilter"_s,
            m_controller->setStatusFilter(parseShiftStatus(m_status->itemData(index).toString())));
    });
    // Unlike activated, toggled is also emitted for setChecked(). Without the m_rendering test and
    // the comparison, showing the controller's value would send it straight back as a new request.
    connect(m_allUsers, &QAbstractButton::toggled, this, [this](bool on) {
        if (m_controller && !m_rendering && on != m_controller->allUsers.value()) {
            runDetached(u"ShiftsController.setAllUsers"_s, m_controller->setAllUsers(on));
        }
    });
    connect(m_table, &AppDataTable::rowClicked, this, [this](int row) {
        if (!m_controller) {
            return;
        }
        const QList<Shift> items = m_controller->historyItems.value();
        // Rows are drawn a little later than the list changes, so a clicked row may lie past the
        // end of the current list; such a click is ignored.
        if (row >= 0 && row < items.size()) {
            runDetached(
                u"ShiftDetailsDialog.show"_s, ShiftDetailsDialog::show(m_controller, items.at(row), this));
        }
    });

    // The notifiers must be kept in m_watches, since destroying a QPropertyNotifier ends its
    // subscription.
    m_watches = onAnyChange({&controller.historyItems, &controller.historyTotal, &controller.historyPage,
                                &controller.operatorNames},
        [this] { scheduleRender(); });
    m_watches.push_back(controller.historyLoading.addNotifier([this] {
        if (m_controller) {
            m_table->setLoading(m_controller->historyLoading.value());
        }
    }));
    // QPropertyNotifier can be moved but not copied, so each one is moved out of the temporary
    // vector into the member.
    for (QPropertyNotifier& watch :
        onAnyChange({&controller.canViewAllShifts, &controller.allUsers, &controller.statusFilter},
            [this] { renderPermissions(); })) {
        m_watches.push_back(std::move(watch));
    }
    // The watches report later changes only, so the state at construction is drawn by hand.
    m_table->setLoading(controller.historyLoading.value());
    renderPermissions();
    render();
}

void ShiftHistoryTable::scheduleRender()
{
    m_render.run([this] { render(); });
}

void ShiftHistoryTable::renderPermissions()
{
    if (!m_controller) {
        return;
    }
    m_rendering = true;
    const bool seesAll = m_controller->canViewAllShifts.value();
    m_table->searchField()->setVisible(seesAll);
    m_allUsersRow->setVisible(seesAll);
    m_allUsers->setChecked(m_controller->allUsers.value());
    const std::optional<ShiftStatus> status = m_controller->statusFilter.value();
    // The lookup uses the same shiftStatusName() text that the constructor stored as item data: a
    // closed filter finds index 2, an open one index 1.
    m_status->setCurrentIndex(status ? m_status->findData(shiftStatusName(*status)) : 0);
    m_rendering = false;
}

void ShiftHistoryTable::render()
{
    if (!m_controller) {
        return;
    }
    // The row builder below appends one entry per call, absent for a dash, so the list is emptied
    // first. An index matches its table row as long as the builder runs once per item, in order.
    m_varianceColors.clear();
    m_table->setItems(m_controller->historyItems.value(), [this](const Shift& shift) {
        DataRow row;
        row << DataCell(m_controller->operatorName(shift.userId));
        row << DataCell(formatDateTime(shift.openedAt));
        row << DataCell(shift.closedAt ? formatDateTime(*shift.closedAt) : kDash);
        // Captures only the status by value, so the factory stays valid after the reference to the
        // shift is gone.
        row << DataCell::ofWidget([status = shift.status] { return statusChip(status); });
        row << DataCell(formatMoney(shift.openingCash));
        row << DataCell(amountOrDash(shift.expectedCash));
        row << DataCell(amountOrDash(shift.closingCash));
        const std::optional<qint64> difference = historyVariance(shift);
        if (difference) {
            DataCell variance(varianceText(*difference));
            // The namespace is spelled out because the member varianceColor(int) would otherwise
            // hide the free function.
            variance.color = zavod::varianceColor(varianceTone(*difference));
            variance.bold = true;
            row << variance;
        } else {
            row << DataCell(kDash);
        }
        m_varianceColors.append(
            difference ? std::optional(zavod::varianceColor(varianceTone(*difference))) : std::nullopt);
        return row;
    });
    m_table->setPage(m_controller->historyPage.value(), m_controller->historyTotal.value());
}

std::optional<QColor> ShiftHistoryTable::varianceColor(int row) const
{
    // QList::value() returns an empty optional for a row out of range, so callers need no bounds
    // check.
    return m_varianceColors.value(row);
}

} // namespace zavod
