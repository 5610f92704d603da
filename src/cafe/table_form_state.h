#pragma once

#include "cafe/cafe_table.h"
#include "core/field_errors.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class TablesController;

// What the table form holds while it is open: the four texts, filled once from the table being
// edited, their checks, and what a save hands to the controller. The texts are kept as typed.
class TableFormState {
public:
    static inline const QString kName = QStringLiteral("name");
    static inline const QString kArea = QStringLiteral("area");
    static inline const QString kSeats = QStringLiteral("seats");
    static inline const QString kPosition = QStringLiteral("position");

    // Nothing for a new table.
    explicit TableFormState(std::optional<CafeTable> table = std::nullopt);

    const std::optional<CafeTable>& table() const { return m_table; }
    bool isNew() const { return !m_table.has_value(); }
    QString title() const;

    FieldErrors validate() const;
    // The checks passed: `TablesController::saveTable` with the trimmed values, an empty
    // position as none; true when it saved.
    QCoro::Task<bool> submit(TablesController& controller) const;

    QString name;
    QString area;
    QString seats;
    QString position;

private:
    std::optional<CafeTable> m_table;
};

// What the quick-add dialog holds: the five texts and their checks.
class QuickAddTablesState {
public:
    static inline const QString kPrefix = QStringLiteral("prefix");
    static inline const QString kStart = QStringLiteral("start");
    static inline const QString kCount = QStringLiteral("count");
    static inline const QString kArea = QStringLiteral("area");
    static inline const QString kSeats = QStringLiteral("seats");

    static constexpr int kMaxStart = 9999;

    QuickAddTablesState();

    FieldErrors validate() const;
    // The checks passed: `TablesController::quickAdd` with the prefix as typed; the number
    // created, or nothing after a refusal already told.
    QCoro::Task<std::optional<int>> submit(TablesController& controller) const;

    QString prefix;
    QString start;
    QString count;
    QString area;
    QString seats;
};

// The trimmed text as a whole number of ASCII digits from `min` to `max`; nothing otherwise.
std::optional<int> wholeNumberIn(const QString& text, int min, int max);
// "tables.error.numberRange" with min and max unless `text` is such a number.
std::optional<QString> numberRangeError(const QString& text, int min, int max);

} // namespace zavod
