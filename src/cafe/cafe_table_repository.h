#pragma once

#include "cafe/cafe_table.h"
#include "cafe/table_with_order.h"
#include "data/base_repository.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// The café tables (cafe_tables) and the reads that join them to their open orders. Every write
// keeps the table rules (name, seats, a name unique over all tables without regard to case) and
// by itself runs in one transaction, then writes one audit entry of the entity "table", then
// announces "tables". No state; every owner makes its own.
class CafeTableRepository : public BaseRepository {
public:
    static constexpr int kSearchPageSize = 50;
    static constexpr int kMaxFloorTables = 500;
    static constexpr int kMaxAreas = 100;
    static constexpr int kMaxQuickAdd = 100;

    using BaseRepository::BaseRepository;

    // --- read cores: database thread ---
    static std::optional<CafeTable> getById(Connection& c, const QString& id);
    // The table (active or not) with its open order, counts and waiter name, without lines.
    static std::optional<TableWithOrder> getTableWithOrder(Connection& c, const QString& id);
    // Every active table with its open order, by position then name, at most kMaxFloorTables.
    static QList<TableWithOrder> listTablesWithOrders(Connection& c);
    // ConflictException "tables.error.nameTaken" when a table other than `ignoreId` (an active
    // one, with `activeOnly`) has the name, letter case aside.
    static void isNameTaken(Connection& c, const QString& name, bool activeOnly = false,
        const std::optional<QString>& ignoreId = std::nullopt);
    // The distinct non-empty areas of the active tables, without regard to case, at most kMaxAreas.
    static QStringList listAreas(Connection& c);
    // Tables whose name or area begins with `text`, active ones only unless `includeInactive`; by
    // position then name, kSearchPageSize a page.
    static PagedResult<CafeTable> search(
        Connection& c, bool includeInactive, int page, const std::optional<QString>& text);

    // --- write cores: database thread, inside the caller's transaction; rows only ---
    // Stores `table` (its id, or a new one when empty) with the trimmed name and area and both
    // times `now`. Returns the stored record.
    static CafeTable create(Connection& tx, const CafeTable& table, const Actor& actor, QString now);
    // Writes name, area, seats and position of the row with `table.id`; NotFoundException
    // "Table <id> not found" when there is none. Returns the stored record.
    static CafeTable update(Connection& tx, const CafeTable& table, const Actor& actor, QString now);
    // Tables named prefix + k for k = firstNumber … firstNumber + count − 1, skipping names any
    // table has, at the positions after the highest one. Returns the created ones in order.
    static QList<CafeTable> createMany(Connection& tx, const QString& prefix, int count,
        const std::optional<QString>& area, int seats, int firstNumber, const Actor& actor, QString now);
    // Refused while the table has an open order, checked in the same transaction. Returns the table.
    static CafeTable deactivate(Connection& tx, const QString& id, const Actor& actor, QString now);
    // Refused while an active table has the name. Returns the table.
    static CafeTable reactivate(Connection& tx, const QString& id, const Actor& actor, QString now);

    // --- reads ---
    QCoro::Task<std::optional<CafeTable>> getById(QString id) const;
    QCoro::Task<std::optional<TableWithOrder>> getTableWithOrder(QString id) const;
    QCoro::Task<QList<TableWithOrder>> listTablesWithOrders() const;
    QCoro::Task<> isNameTaken(
        QString name, bool activeOnly = false, std::optional<QString> ignoreId = std::nullopt) const;
    QCoro::Task<QStringList> listAreas() const;
    QCoro::Task<PagedResult<CafeTable>> search(
        bool includeInactive, int page, std::optional<QString> text = std::nullopt) const;

    // --- writes, each by itself ---
    QCoro::Task<CafeTable> create(CafeTable table) const;
    QCoro::Task<> update(CafeTable table) const;
    // One audit entry and one event without an id for the whole call, none when nothing was made.
    QCoro::Task<QList<CafeTable>> createMany(
        QString prefix, int count, std::optional<QString> area, int seats, int firstNumber) const;
    QCoro::Task<> deactivate(QString id) const;
    QCoro::Task<> reactivate(QString id) const;
};

} // namespace zavod
