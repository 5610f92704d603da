#include "products/category_repository.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/validators.h"
#include "users/current_actor.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"categories"_s;

// Refusals name the form field they are about ("name"), so that a form shows them under it.
QString nameTakenMessage(const QString& name)
{
    return u"Category \""_s + name + u"\" already exists"_s;
}

// The check and the write share a transaction; the unique index still has the last word.
template <typename F> void writeMappingUnique(F&& write, const QString& name)
{
    try {
        write();
    } catch (const AppException&) {
        throw;
    } catch (const std::exception& e) {
        if (isUniqueConstraintFailure(e)) {
            throw ConflictException(nameTakenMessage(name), u"name"_s);
        }
        throw;
    }
}

WriteNotice categoryNotice(const QString& action, const QString& details, const QString& id)
{
    return {action, details, u"category"_s, id, {{DataDomain::categories, action, id}}};
}

void checkTexts(const Category& category)
{
    requireMaxLength(category.name, kMaxNameLength, u"name"_s);
    requireMaxLength(category.description, kMaxNotesLength, u"description"_s);
}

} // namespace

QList<Category> CategoryRepository::listActive(Connection& c)
{
    QueryOptions options;
    options.where = u"is_active = 1"_s;
    options.orderBy = u"name ASC"_s;
    return c.selectFrom(kTable, options).all<Category, RecordReader<Category>>();
}

void CategoryRepository::ensureNameFree(
    Connection& c, const QString& name, const std::optional<QString>& ownId)
{
    QueryOptions options;
    options.columns = {u"id"_s};
    options.where = u"name = ?"_s;
    options.args = {name};
    options.limit = 1;
    Result result = c.selectFrom(kTable, options);
    const int id = result.column(u"id");
    if (result.next() && (!ownId || result.row().text(id) != *ownId)) {
        throw ConflictException(nameTakenMessage(name), u"name"_s);
    }
}

Category CategoryRepository::create(
    Connection& tx, const Category& category, const Actor& /*actor*/, QString now)
{
    checkTexts(category);
    ensureNameFree(tx, category.name, std::nullopt);
    Category stored = category;
    if (stored.id.isEmpty()) {
        stored.id = newId();
    }
    QVariantMap values = stored.toRow();
    values.insert(u"created_at"_s, now);
    values.insert(u"updated_at"_s, now);
    writeMappingUnique([&] { insert(tx, kTable, values); }, category.name);
    return *BaseRepository::findById<Category>(tx, kTable, stored.id);
}

void CategoryRepository::update(Connection& tx, const Category& category, const Actor& /*actor*/, QString now)
{
    checkTexts(category);
    ensureNameFree(tx, category.name, category.id);
    if (category.parentId && *category.parentId == category.id) {
        throw ValidationException(u"A category cannot be its own parent"_s);
    }
    const QVariantMap values{
        {u"name"_s, category.name},
        {u"parent_id"_s, category.parentId ? QVariant(*category.parentId) : QVariant()},
        {u"description"_s, category.description ? QVariant(*category.description) : QVariant()},
        {u"updated_at"_s, now},
    };
    writeMappingUnique([&] { updateById(tx, kTable, category.id, values); }, category.name);
}

void CategoryRepository::deactivate(Connection& tx, const QString& id, const Actor& /*actor*/, QString now)
{
    updateById(tx, kTable, id, {{u"is_active"_s, 0}, {u"updated_at"_s, now}});
}

void CategoryRepository::reactivate(Connection& tx, const QString& id, const Actor& /*actor*/, QString now)
{
    updateById(tx, kTable, id, {{u"is_active"_s, 1}, {u"updated_at"_s, now}});
}

QCoro::Task<QList<Category>> CategoryRepository::listActive() const
{
    co_return co_await db().run([](Connection& c) { return listActive(c); });
}

QCoro::Task<> CategoryRepository::ensureNameFree(QString name, std::optional<QString> ownId) const
{
    co_await db().run([name, ownId](Connection& c) { ensureNameFree(c, name, ownId); });
}

QCoro::Task<Category> CategoryRepository::create(Category category) const
{
    co_return co_await write(
        currentActor(),
        [category](Connection& tx, const Actor& actor, const QString& now) {
            return create(tx, category, actor, now);
        },
        [](const Category& stored) {
            return categoryNotice(
                u"category.create"_s, u"Category \""_s + stored.name + u"\" created"_s, stored.id);
        });
}

QCoro::Task<> CategoryRepository::update(Category category) const
{
    co_await write(
        currentActor(),
        [category](
            Connection& tx, const Actor& actor, const QString& now) { update(tx, category, actor, now); },
        [category] {
            return categoryNotice(
                u"category.update"_s, u"Category \""_s + category.name + u"\" updated"_s, category.id);
        });
}

QCoro::Task<> CategoryRepository::deactivate(QString id) const
{
    co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) { deactivate(tx, id, actor, now); },
        [id] { return categoryNotice(u"category.deactivate"_s, u"Category deactivated"_s, id); });
}

QCoro::Task<> CategoryRepository::reactivate(QString id) const
{
    co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) { reactivate(tx, id, actor, now); },
        [id] { return categoryNotice(u"category.reactivate"_s, u"Category reactivated"_s, id); });
}

} // namespace zavod
