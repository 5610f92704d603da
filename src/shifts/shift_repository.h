#pragma once

#include "data/base_repository.h"
#include "shifts/shift.h"
#include "shifts/shift_summary.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace zavod {

// A user's open shift with its summary, read together: neither when no shift is open.
struct OpenShiftState {
    std::optional<Shift> shift;
    std::optional<ShiftSummary> summary;
};

// Who the history shows when an operator is searched for: nobody searched, the first matching
// user, or no user matched (an empty history).
struct OperatorFilter {
    enum class Match { none, user, nobody };
    Match match = Match::none;
    QString userId;
    QString fullName;
};

// A page of the shift history as a screen asks for it, with the operator names it already holds.
struct ShiftHistoryQuery {
    int page = 1;
    // The operator search; none for those who may see only their own shifts.
    std::optional<QString> search;
    std::optional<ShiftStatus> status;
    std::optional<QString> userFilter;
    // The ids whose names are cached, and whether all of them are to be read again.
    QStringList cachedIds;
    bool everyCached = false;
    // The name given to an operator who no longer exists, translated before the job.
    QString unknownName;
};

// The page of a history read and the operator names to cache with it.
struct ShiftHistoryRead {
    PagedResult<Shift> page;
    // The user an operator search found, with the full name to cache.
    std::optional<std::pair<QString, QString>> found;
    // The full name of each operator of the page without a cached one (of every cached one too
    // after a users change), or the unknown-operator text for a user that no longer exists.
    QHash<QString, QString> names;
};

// The shifts table and the figures of a shift. A user has at most one open shift: opening looks
// for one and inserts in the same transaction, so two opens for one user can never both pass.
// Closing fixes the expected cash in the transaction that closes. Lists and look-ups break ties
// of opened_at on insertion order. No state; every owner makes its own.
class ShiftRepository : public BaseRepository {
public:
    static constexpr int kPageSize = 50;

    using BaseRepository::BaseRepository;

    // --- read cores: database thread ---
    // The user's open shift, the latest opened when rows disagree with the one-open-shift rule.
    static std::optional<Shift> findOpenShift(Connection& c, const QString& userId);
    // Newest opening first, kPageSize a page; each filter applies when given.
    static PagedResult<Shift> listShifts(Connection& c, int page, const std::optional<ShiftStatus>& status,
        const std::optional<QString>& userId);
    // The shift's net cash movement in minor units (may be below 0): cash paid for its
    // non-cancelled sales, less their change, less its cash refunds, less its active cash
    // expenses. The expected drawer cash is the opening cash plus this.
    static qint64 computeExpectedCash(Connection& c, const QString& shiftId);
    // Every figure read on the one connection `c`, so they agree with each other.
    // NotFoundException "Shift <id> not found".
    static ShiftSummary loadSummary(Connection& c, const QString& shiftId);

    // --- write cores: database thread, inside the caller's transaction; rows only ---
    // ValidationException "Opening cash cannot be negative"; ConflictException "User already has
    // an open shift". The user is not checked: callers pass the signed-in user's id.
    static Shift openShift(
        Connection& tx, qint64 openingCash, const QString& userId, const Actor& actor, QString now);
    // For a sale or return booked into `shiftId`, inside its transaction: NotFoundException "Shift
    // <id> not found"; ConflictException "Shift is already closed".
    static void requireOpenShift(Connection& tx, const QString& shiftId);
    // NotFoundException "Shift <id> not found"; ConflictException "Shift is already closed".
    // Stores the expected cash, the counted cash and their difference; notes of none as NULL.
    static Shift closeShift(Connection& tx, const QString& shiftId, qint64 countedCash,
        const std::optional<QString>& notes, const Actor& actor, QString now);

    // --- reads, each one job ---
    QCoro::Task<std::optional<Shift>> findOpenShift(QString userId) const;
    QCoro::Task<PagedResult<Shift>> listShifts(int page, std::optional<ShiftStatus> status = std::nullopt,
        std::optional<QString> userId = std::nullopt) const;
    QCoro::Task<ShiftSummary> loadSummary(QString shiftId) const;
    // `findOpenShift` and its `loadSummary` in one job.
    static OpenShiftState openShiftState(Connection& c, const QString& userId);
    QCoro::Task<OpenShiftState> openShiftState(QString userId) const;
    // The operator filter of the search text, for those who may see every user's shifts:
    // the first active user by user name whose user name or full name begins with the trimmed
    // text. An empty text filters nobody. Database thread.
    static OperatorFilter resolveOperatorFilter(Connection& c, const QString& search);
    // A page of the history with its operator search and the names it needs, in one job: a search
    // that matches nobody gives an empty page 1 without reading the shifts.
    static ShiftHistoryRead readHistory(Connection& c, const ShiftHistoryQuery& query);
    QCoro::Task<ShiftHistoryRead> readHistory(ShiftHistoryQuery query) const;

    // --- writes, each by itself: one transaction, then the audit entry, then "shifts" ---
    QCoro::Task<Shift> openShift(qint64 openingCash, QString userId) const;
    QCoro::Task<Shift> closeShift(QString shiftId, qint64 countedCash, std::optional<QString> notes) const;
};

} // namespace zavod
