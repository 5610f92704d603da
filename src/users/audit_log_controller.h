#pragma once

#include "core/change_reloader.h"
#include "core/paged_loader.h"
#include "users/audit_log_entry.h"
#include "users/audit_repository.h"
#include "users/user_repository.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// One choice of the user filter: an account, inactive ones included.
struct AuditUserOption {
    QString id;
    QString fullName;

    bool operator==(const AuditUserOption&) const = default;
};

// The state of the audit-log screen: the filters, one page of entries (newest first, 50 a page),
// the names to show for the accounts on it, and the entry whose details are open. It only reads.
// Created when the screen opens, closed when it leaves. UI thread only.
class AuditLogController : public QObject {
    Q_OBJECT
public:
    static constexpr int kUserPageSize = 200;

    explicit AuditLogController(AuditRepository audit = AuditRepository(),
        UserRepository users = UserRepository(), QObject* parent = nullptr);
    ~AuditLogController() override;

    // Subscribes to the audit and users changes (each delivery refreshes), then loads the user
    // options and page 1.
    void open();
    void close();

    QProperty<bool> busy{false};
    // Whether the signed-in user may read the log, following the session.
    QProperty<bool> canViewAuditLogs{false};
    QProperty<QList<AuditLogEntry>> entries;
    QProperty<int> total{0};
    QProperty<int> page{1};
    QProperty<QString> search;
    QProperty<std::optional<AuditUserOption>> userFilter;
    QProperty<std::optional<QString>> entityFilter;
    QProperty<std::optional<QString>> actionFilter;
    QProperty<std::optional<QDateTime>> from;
    QProperty<std::optional<QDateTime>> to;
    QProperty<QList<AuditUserOption>> userOptions;
    // The shown name of every account that appears on the current page, by id.
    QProperty<QHash<QString, QString>> userNames;
    QProperty<std::optional<AuditLogEntry>> selectedEntry;

    // Whether any filter narrows the list (the search text included).
    bool hasActiveFilter() const;
    // The query the filters make for `pageNumber`.
    AuditQuery queryFor(int pageNumber) const;
    // Who the User column names: the account's full name, else the stored user name, else
    // "System" for an entry that stores none.
    QString shownUserName(const AuditLogEntry& entry) const;

    // The user options, then page 1. Not guarded: when the options cannot be read the page is
    // not loaded either, and the failure is left to the caller.
    QCoro::Task<> load();
    // The user options (a failure is shown and does not stop the page), then the current page.
    QCoro::Task<> refresh();
    QCoro::Task<> loadPage(int pageNumber);
    // Every account, 200 a read, sorted by full name without regard to case. Throws on failure.
    QCoro::Task<> loadUserOptions();

    QCoro::Task<> setSearch(QString text);
    QCoro::Task<> setUser(std::optional<AuditUserOption> option);
    // Clears an action filter that does not belong to the new entity.
    QCoro::Task<> setEntity(std::optional<QString> entity);
    QCoro::Task<> setAction(std::optional<QString> action);
    QCoro::Task<> setDateRange(std::optional<QDateTime> fromTime, std::optional<QDateTime> toTime);
    QCoro::Task<> clearFilters();
    // Asks the registered `DialogService` for a span of days (from five years back to the start
    // of next year) and filters from the start of the first day to the end of the last.
    // Cancelling changes nothing.
    QCoro::Task<> pickDateRange();

    void selectEntry(std::optional<AuditLogEntry> entry);

private:
    void rebuildUserNames();

    AuditRepository m_audit;
    UserRepository m_users;
    ChangeReloader m_changes;
    PagedLoader<PagedResult<AuditLogEntry>> m_pages{AuditRepository::kPageSize, &busy};
};

} // namespace zavod
