#pragma once

#include "data/base_repository.h"
#include "products/category.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// The categories table: the active list and the writes. Names are unique without regard to ASCII
// letter case (the column's NOCASE collation and a unique index). Cores run on the database
// thread, write cores inside the caller's transaction (rows only); the async writes then write
// their audit entry and the "categories" event. No state.
class CategoryRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // --- cores: database thread ---
    // Every active category, by name.
    static QList<Category> listActive(Connection& c);
    // ConflictException "Category "<name>" already exists" when a category other than `ownId`
    // holds the name.
    static void ensureNameFree(Connection& c, const QString& name, const std::optional<QString>& ownId);

    // --- write cores: inside the caller's transaction; rows only ---
    // A new id when the record has none; both times `now`. Returns the stored category.
    static Category create(Connection& tx, const Category& category, const Actor& actor, QString now);
    // Writes name, parent and description. ValidationException when the category would be its own
    // parent; NotFoundException when the row is gone.
    static void update(Connection& tx, const Category& category, const Actor& actor, QString now);
    // The products of the category keep it; it only leaves every list and picker.
    static void deactivate(Connection& tx, const QString& id, const Actor& actor, QString now);
    static void reactivate(Connection& tx, const QString& id, const Actor& actor, QString now);

    // --- jobs ---
    QCoro::Task<QList<Category>> listActive() const;
    QCoro::Task<> ensureNameFree(QString name, std::optional<QString> ownId = std::nullopt) const;
    QCoro::Task<Category> create(Category category) const;
    QCoro::Task<> update(Category category) const;
    QCoro::Task<> deactivate(QString id) const;
    QCoro::Task<> reactivate(QString id) const;
};

} // namespace zavod
