#pragma once

#include "cafe/cafe_table.h"
#include "core/field_errors.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// What the table forms hand their values to once their checks pass; the tables screen's
// controller in the program. Each write tells its own refusals.
class TableFormTarget {
public:
    virtual ~TableFormTarget() = default;

    // True when it wrote.
    virtual QCoro::Task<bool> saveTable(
        std::optional<CafeTable> table, QString name, QString area, int seats, std::optional<int> position)
        = 0;
    // The number of tables created (also 0), or nothing after a refusal.
    virtual QCoro::Task<std::optional<int>> quickAdd(
        QString prefix, int count, QString area, int seats, int firstNumber)
        = 0;
};

// What the table form holds while it is open: the four texts, filled once from the table being
// edited, their checks, and what a save hands to its target. The texts are kept as typed.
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
    // The checks passed: `TableFormTarget::saveTable` with the trimmed values, an empty
    // position as none; true when it saved.
    QCoro::Task<bool> submit(TableFormTarget& target) const;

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
    // The checks passed: `TableFormTarget::quickAdd` with the prefix as typed; the number
    // created, or nothing after a refusal already told.
    QCoro::Task<std::optional<int>> submit(TableFormTarget& target) const;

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
