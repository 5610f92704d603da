#pragma once

#include "core/ui/app_dialog.h"
#include "users/audit_log_entry.h"

#include <optional>

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace zavod {

class AppButton;

// One audit entry in full: when, who, the stored action, the entity and its id, and the details,
// with JSON details indented; the details can be copied. Reads only.
class AuditLogDetailDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaximumSize = 640;
    static constexpr int kFactLabelWidth = 96;

    AuditLogDetailDialog(const AuditLogEntry& entry, const QString& shownUserName, QWidget* parent);

    QString title() const;
    // The details as shown, or nothing without details.
    std::optional<QString> shownDetails() const { return m_details; }
    // The value beside a fact's label ("auditLogs.detail.timestamp", ...), or nothing when the fact
    // is not shown.
    std::optional<QString> factValue(const QString& labelKey) const;
    // Null when the entry has no details.
    AppButton* copyButton() const { return m_copy; }
    QToolButton* closeButton() const { return m_close; }
    // The placeholder shown without details; null with details.
    QLabel* noDetailsLabel() const { return m_noDetails; }
    QPlainTextEdit* detailsBox() const { return m_box; }

    // Puts the details as shown on the clipboard and says so.
    void copyDetails();

private:
    std::optional<QString> m_details;
    QLabel* m_title;
    QList<std::pair<QString, QLabel*>> m_facts;
    AppButton* m_copy = nullptr;
    QToolButton* m_close;
    QLabel* m_noDetails = nullptr;
    QPlainTextEdit* m_box = nullptr;
};

} // namespace zavod
