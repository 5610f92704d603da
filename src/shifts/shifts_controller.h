#pragma once

#include "core/change_reloader.h"
#include "core/load_sequence.h"
#include "shifts/close_shift_form.h"
#include "shifts/shift.h"
#include "shifts/shift_repository.h"
#include "shifts/shift_summary.h"
#include "users/user.h"
#include "users/user_repository.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// The state and actions of the shifts screen: the signed-in user's open shift with its summary,
// one page of the shift history with its filters, the names shown for the operators, and the
// open, close and print actions, each run under `guard`. Every change of shifts, sales, returns,
// expenses or users reloads it, its own writes included. Created when the screen opens, closed
// when it leaves. UI thread only.
class ShiftsController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = ShiftRepository::kPageSize;

    explicit ShiftsController(QObject* parent = nullptr);
    ~ShiftsController() override;

    // Shows every user's shifts to those allowed to see them, follows the changes and loads.
    void open();
    // Cancels the subscription; loads still under way are dropped when they end.
    void close();

    // The signed-in user's open shift and its figures.
    QProperty<std::optional<Shift>> currentShift;
    QProperty<std::optional<ShiftSummary>> currentSummary;
    // True while the current shift loads or an open or a close runs.
    QProperty<bool> busy{false};

    // The shown page of the history and what narrows it.
    QProperty<QList<Shift>> historyItems;
    QProperty<int> historyTotal{0};
    QProperty<int> historyPage{1};
    QProperty<bool> historyLoading{false};
    QProperty<QString> operatorSearch;
    QProperty<std::optional<ShiftStatus>> statusFilter;
    QProperty<bool> allUsers{false};
    // Full names by user id, kept while the screen is open.
    QProperty<QHash<QString, QString>> operatorNames;

    // The signed-in user and what they may do, following the session.
    QProperty<std::optional<User>> currentUser;
    QProperty<bool> canOpenShift{false};
    QProperty<bool> canCloseShift{false};
    QProperty<bool> canViewAllShifts{false};

    // The current shift and the history page, side by side; ends when both have.
    QCoro::Task<> reloadAll();
    QCoro::Task<> loadCurrentShift();
    // A page below 1 loads page 1. Only the newest load writes the history, and the loading flag
    // clears when the newest has ended.
    QCoro::Task<> loadHistory(int page);
    // The figures of a shift, or none when the read failed (already shown).
    QCoro::Task<std::optional<ShiftSummary>> loadSummary(QString shiftId);

    // Each gives the stored shift, or none when it was refused (already shown).
    QCoro::Task<std::optional<Shift>> openShift(qint64 openingCash);
    QCoro::Task<std::optional<Shift>> closeShift(
        Shift shift, qint64 countedCash, std::optional<QString> notes);
    // What follows the close dialog: the close, a fresh summary of the closed shift and its Z
    // report. A failed print leaves the shift closed. Gives the closed shift, or none when the
    // close itself was refused.
    QCoro::Task<std::optional<Shift>> closeAndPrint(Shift shift, CloseShiftResult counted);
    // Prints the X (isFinal false) or Z report on the receipt printer; false when it failed
    // (already shown under "shifts.printReportTitle").
    QCoro::Task<bool> printReport(bool isFinal, Shift shift, ShiftSummary summary);

    // The cached name of `userId`, or the id itself when none is cached.
    QString operatorName(const QString& userId) const;

    // The status filter and the all-users switch load page 1; the search keeps the page.
    QCoro::Task<> setStatusFilter(std::optional<ShiftStatus> status);
    QCoro::Task<> setAllUsers(bool on);
    QCoro::Task<> setOperatorSearch(QString text);

    // The user filter without an operator search: nobody for a user who sees all users' shifts
    // with the switch on, else the signed-in user's id.
    std::optional<QString> defaultUserFilter() const;

private:
    static QCoro::Task<> sendReport(QString cashierName, bool isFinal, Shift shift, ShiftSummary summary);
    void cacheName(const QString& userId, const QString& name, bool replace);

    ShiftRepository m_shifts;
    UserRepository m_users;
    ChangeReloader m_changes;
    QMetaObject::Connection m_usersWatch;
    // Set by a users change: the next history load reads every cached name again.
    bool m_usersChanged = false;
    // Newest load wins for each list; their flags clear with the newest load.
    LoadSequence m_currentLoads;
    LoadSequence m_historyLoads;
    QProperty<bool> m_currentLoading{false};
    // Open and close actions running; counted, so that overlapping ones keep `busy` up.
    QProperty<bool> m_actionsRunning{false};
    LoadSequence m_actions{&m_actionsRunning};
};

} // namespace zavod
