#include "products/categories_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/translations.h"
#include "products/products_screen_checks.h"

#include <QPointer>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> nonBlank(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

CategoriesController::CategoriesController(QObject* parent)
    : QObject(parent)
{
}

QCoro::Task<> CategoriesController::loadCategories()
{
    QPointer<CategoriesController> self(this);
    const LoadTicket ticket = m_categoryLoads.begin();
    std::optional<QList<Category>> result = co_await guard(
        this, [repository = m_categories] { return repository.listActive(); },
        trKey(u"products.error.categories"_s));
    if (!stillAlive(self) || !result || !ticket.isCurrent()) {
        co_return;
    }
    categories = std::move(*result);
}

void CategoriesController::invalidateLoads()
{
    m_categoryLoads.invalidate();
}

QCoro::Task<std::optional<Category>> CategoriesController::createCategory(
    QString name, std::optional<QString> description)
{
    if (!ensureCanManageProducts()) {
        co_return std::nullopt;
    }
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        notifyError(
            trKey(u"products.category.requiredTitle"_s), trKey(u"products.category.requiredMessage"_s));
        co_return std::nullopt;
    }
    Category category;
    category.id = newId();
    category.name = trimmed;
    category.description = nonBlank(description);
    category.isActive = true;
    category.createdAt = Clock::current().now().toUTC();
    category.updatedAt = category.createdAt;
    std::optional<Category> stored = co_await guard(
        this,
        [repository = m_categories, category] {
            requireProductsManager();
            return repository.create(category);
        },
        trKey(u"products.error.createCategory"_s));
    if (stored) {
        notifySuccess(trKey(u"products.categoryNotifyTitle"_s),
            trWithName(u"products.category.notify.created"_s, stored->name));
    }
    co_return stored;
}

QCoro::Task<bool> CategoriesController::updateCategory(Category category)
{
    if (!ensureCanManageProducts()) {
        co_return false;
    }
    const bool done = co_await guard(
        this,
        [repository = m_categories, category] {
            requireProductsManager();
            return repository.update(category);
        },
        trKey(u"products.error.updateCategory"_s));
    if (done) {
        notifySuccess(trKey(u"products.categoryNotifyTitle"_s),
            trWithName(u"products.category.notify.updated"_s, category.name));
    }
    co_return done;
}

QCoro::Task<> CategoriesController::deactivateCategory(Category category)
{
    if (!ensureCanManageProducts()) {
        co_return;
    }
    QPointer<CategoriesController> self(this);
    const bool confirmed = co_await confirmProductsDeactivation(u"Category"_s, category.name);
    if (!confirmed || !stillAlive(self)) {
        co_return;
    }
    const bool done = co_await guard(
        this,
        [repository = m_categories, id = category.id] {
            requireProductsManager();
            return repository.deactivate(id);
        },
        trKey(u"products.error.deactivateCategory"_s));
    if (done) {
        notifySuccess(trKey(u"products.categoryNotifyTitle"_s),
            trWithName(u"products.category.notify.deactivated"_s, category.name));
    }
}

} // namespace zavod
