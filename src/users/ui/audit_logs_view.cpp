/*
 * Shows a page of audit entries in a table and opens a dialog for the selected one. Searching,
 * paging and row presses go to the controller, and render() refills the table when the
 * controller's properties change. A row press does not open the dialog itself: it sets the
 * controller's selected entry, whose notifier calls showSelected(), and closing the dialog clears
 * the selection again. Without the viewing permission only a notice is built, with no table and no
 * watches.
 */
#include "users/ui/audit_logs_view.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/property_watch.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_data_table.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "navigation/ui/main_layout.h"
#include "users/audit_log_controller.h"
#include "users/audit_log_display.h"
#include "users/ui/audit_filter_bar.h"
#include "users/ui/audit_log_detail_dialog.h"

#include <QFontDatabase>
#include <QFrame>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kDash = u"\u2014"_s;

// The order must match the order in which render() appends its cells, since a cell belongs to a
// column only by its position.
QList<DataColumn> auditColumns()
{
    return {
        {trKey(u"auditLogs.col.timestamp"_s), ColumnSize::small},
        {trKey(u"auditLogs.col.user"_s), ColumnSize::small},
        {trKey(u"auditLogs.col.action"_s), ColumnSize::medium},
        {trKey(u"auditLogs.col.entity"_s), ColumnSize::small},
        {trKey(u"auditLogs.col.entityId"_s), ColumnSize::medium},
        {trKey(u"auditLogs.col.details"_s), ColumnSize::large},
    };
}

// One line in the fixed-width font, a pixel smaller than the other cells and elided when the
// column is too narrow for the id.
QWidget* monospaceCell(const QString& text)
{
    auto* cell = new AutoDirectionText(text);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(activeTheme().dataTable.cellTextSize - 1);
    cell->setFont(font);
    cell->setMaxLines(1);
    cell->setElide(true);
    return cell;
}

// Waits for the dialog to close, then cleans up. The pointers are taken by value because they must
// live through the wait, and as QPointers because the view, which owns the dialog, or the
// controller may be destroyed meanwhile.
QCoro::Task<> showDetail(QPointer<AuditLogDetailDialog> dialog, QPointer<AuditLogController> controller)
{
    co_await awaitDialog(QPointer<QDialog>(dialog.data()));
    if (dialog) {
        dialog->deleteLater();
    }
    if (controller) {
        // Leaves the controller without a selected entry, so that pressing the same row again is a
        // change from nothing to an entry and notifies once more.
        controller->selectEntry(std::nullopt);
    }
}

} // namespace

AuditLogsView::AuditLogsView(AuditLogController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    // Created before the permission is looked at, since the layout gets this button in both cases.
    m_refresh = new QToolButton;
    m_refresh->setIcon(glyphIcon(IconGlyph::refresh, activeTheme().scheme.onSurfaceVariant));
    m_refresh->setIconSize(QSize(20, 20));
    m_refresh->setToolTip(trKey(u"auditLogs.refresh"_s));
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_controller) {
            runDetached(u"AuditLogController.refresh"_s, m_controller->refresh());
        }
    });

    QWidget* body = nullptr;
    if (controller.canViewAuditLogs.value()) {
        body = buildList(controller);
    } else {
        m_noAccess = new EmptyStateView(IconGlyph::lock, trKey(u"auditLogs.noAccess.title"_s));
        m_noAccess->setMessage(trKey(u"auditLogs.noAccess.message"_s));
        body = m_noAccess;
    }
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new MainLayout(trKey(u"auditLogs.title"_s), body, {m_refresh}));
}

// Builds the body for those who may read the log. The reference serves only this call; the
// handlers go through m_controller, which turns null when the controller is destroyed.
QWidget* AuditLogsView::buildList(AuditLogController& controller)
{
    auto* list = new QWidget;
    setStyleRole(list, u"surface"_s);
    list->setAttribute(Qt::WA_StyledBackground);
    m_filters = new AuditFilterBar(controller);
    m_filters->setContentsMargins(16, 12, 16, 12);
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);
    m_table = new AppDataTable(auditColumns());
    m_table->setMinimumTableWidth(kMinimumTableWidth);
    // Starts the search field with the text the controller already holds, so that the field and
    // the listed entries agree from the start.
    m_table->enableSearch(trKey(u"auditLogs.searchHint"_s), controller.search.value());

    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_filters);
    column->addWidget(divider);
    column->addWidget(m_table, 1);

    connect(m_table, &AppDataTable::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"AuditLogController.setSearch"_s, m_controller->setSearch(text));
        }
    });
    connect(m_table, &AppDataTable::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"AuditLogController.loadPage"_s, m_controller->loadPage(page));
        }
    });
    connect(m_table, &AppDataTable::rowClicked, this, [this](int row) {
        // The row number comes from the table as last rendered, while the entries may already be
        // those of a shorter page. With 20 entries, rows 0 to 19 pass.
        if (m_controller && row >= 0 && row < m_controller->entries.value().size()) {
            m_controller->selectEntry(m_controller->entries.value().at(row));
        }
    });
    // The filters are watched as well as the entries, because the text for an empty table depends
    // on whether a filter is active.
    m_watches = onAnyChange({&controller.entries, &controller.total, &controller.page, &controller.userNames,
                                &controller.search, &controller.userFilter, &controller.entityFilter,
                                &controller.actionFilter, &controller.from, &controller.to},
        [this] { scheduleRender(); });
    m_watches.push_back(m_table->followLoading(controller.busy));
    // Called directly rather than through the debouncer. A notifier reports changes only, so an
    // entry selected before this point does not open a dialog.
    m_watches.push_back(controller.selectedEntry.addNotifier([this] { showSelected(); }));
    render();
    return list;
}

void AuditLogsView::scheduleRender()
{
    m_render.run([this] { render(); });
}

void AuditLogsView::render()
{
    if (!m_controller || !m_table) {
        return;
    }
    const AuditLogController& c = *m_controller;
    m_table->setItems(c.entries.value(), [&c](const AuditLogEntry& entry) {
        DataRow row;
        // Isolated, so that date and time keep their order inside right-to-left text.
        row << DataCell(ltrIsolate(formatDateTime(entry.createdAt)));
        row << DataCell(c.shownUserName(entry));
        DataCell action(auditActionLabel(entry.action));
        action.bold = true;
        row << action;
        row << DataCell(entry.entity ? auditLabel(*entry.entity) : kDash);
        if (entry.entityId) {
            // The cell's widget is made by a function, which gets its own copy of the id, so that
            // it does not rely on the entry reference after this row is built.
            row << DataCell::ofWidget([id = *entry.entityId] { return monospaceCell(id); });
        } else {
            row << DataCell(kDash);
        }
        // Details made up only of white space count as empty and show the dash.
        const QString details = entry.details.value_or(QString()).trimmed();
        // One line: the table cell elides, and a line break would cut the text short.
        row << DataCell(details.isEmpty() ? kDash : details.simplified());
        return row;
    });
    m_table->setPage(c.page.value(), c.total.value());
    m_table->setEmptyState(trKey(u"auditLogs.empty.title"_s),
        trKey(c.hasActiveFilter() ? u"auditLogs.empty.filtered"_s : u"auditLogs.empty.default"_s));
}

// Runs for each change of the selection, including its clearing, which ends at the empty check.
// While a dialog is still there, a further selection opens no second one.
void AuditLogsView::showSelected()
{
    if (!m_controller || m_detail) {
        return;
    }
    const std::optional<AuditLogEntry> entry = m_controller->selectedEntry.value();
    if (!entry) {
        return;
    }
    // The view is the parent, so the dialog goes away with it, and m_detail then becomes null by
    // itself.
    m_detail = new AuditLogDetailDialog(*entry, m_controller->shownUserName(*entry), this);
    runDetached(u"AuditLogsView.showDetail"_s, showDetail(m_detail.data(), m_controller));
}

} // namespace zavod
