#pragma once

#include "core/debouncer.h"
#include "shifts/shift.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;

namespace zavod {

class AppDataTable;
class ShiftsController;
class ToggleSwitch;

// One page of the shift history with its status filter and, for those who see every user's
// shifts, the operator search and the all-users switch. A click on a row opens that shift's
// details.
class ShiftHistoryTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumTableWidth = 900;

    enum Column {
        operatorColumn,
        openedColumn,
        closedColumn,
        statusColumn,
        openingColumn,
        expectedColumn,
        countedColumn,
        varianceColumn,
    };

    explicit ShiftHistoryTable(ShiftsController& controller, QWidget* parent = nullptr);

    AppDataTable* table() const { return m_table; }
    QComboBox* statusChoice() const { return m_status; }
    ToggleSwitch* allUsersSwitch() const { return m_allUsers; }
    // The switch with its label; hidden for those who see only their own shifts.
    QWidget* allUsersRow() const { return m_allUsersRow; }
    // The colour of the variance cell of `row`, when it has one.
    std::optional<QColor> varianceColor(int row) const;

private:
    void scheduleRender();
    void render();
    void renderPermissions();

    QPointer<ShiftsController> m_controller;
    AppDataTable* m_table;
    QComboBox* m_status;
    QWidget* m_allUsersRow;
    ToggleSwitch* m_allUsers;
    QList<std::optional<QColor>> m_varianceColors;
    bool m_rendering = false;
    std::vector<QPropertyNotifier> m_watches;
    // A reload changes rows, total and page one after the other: they are drawn once for all.
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
