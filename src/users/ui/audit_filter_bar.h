#pragma once

#include "core/debouncer.h"
#include "users/audit_log_controller.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QComboBox;

namespace zavod {

class AppButton;

// The filters of the audit log: date range, user, entity, action, and "Clear filters" while any
// filter is set. Wraps onto a second line when the screen is narrow. Renders the controller's
// filters and forwards the choices.
class AuditFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit AuditFilterBar(AuditLogController& controller, QWidget* parent = nullptr);

    AppButton* dateRangeButton() const { return m_dateRange; }
    QComboBox* userBox() const { return m_user; }
    QComboBox* entityBox() const { return m_entity; }
    QComboBox* actionBox() const { return m_action; }
    AppButton* clearButton() const { return m_clear; }

private:
    void scheduleRender();
    void render();

    QPointer<AuditLogController> m_controller;
    AppButton* m_dateRange;
    QComboBox* m_user;
    QComboBox* m_entity;
    QComboBox* m_action;
    AppButton* m_clear;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
