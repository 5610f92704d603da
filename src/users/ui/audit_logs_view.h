#pragma once

#include "core/debouncer.h"
#include "users/audit_log_controller.h"
#include "users/audit_log_entry.h"
#include "users/ui/audit_log_detail_dialog.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QToolButton;

namespace zavod {

class AppDataTable;
class AuditFilterBar;
class EmptyStateView;

// The audit-log screen: filters, the entries newest first with search by entity id, and the
// detail dialog of the entry pressed. Those without the permission to read the log see only
// that it is restricted; which body is shown is decided when the screen is built.
class AuditLogsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumTableWidth = 1080;

    explicit AuditLogsView(AuditLogController& controller, QWidget* parent = nullptr);

    // Null without the permission.
    AppDataTable* table() const { return m_table; }
    AuditFilterBar* filterBar() const { return m_filters; }
    // Null with the permission.
    EmptyStateView* noAccessView() const { return m_noAccess; }
    QToolButton* refreshButton() const { return m_refresh; }
    // The open detail dialog, if any.
    AuditLogDetailDialog* detailDialog() const { return m_detail; }

private:
    QWidget* buildList(AuditLogController& controller);
    void scheduleRender();
    void render();
    void showSelected();

    QPointer<AuditLogController> m_controller;
    AppDataTable* m_table = nullptr;
    AuditFilterBar* m_filters = nullptr;
    EmptyStateView* m_noAccess = nullptr;
    QToolButton* m_refresh;
    QPointer<AuditLogDetailDialog> m_detail;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
