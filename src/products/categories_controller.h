#pragma once

#include "core/paged_loader.h"
#include "products/category.h"
#include "products/category_repository.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// The categories tab of the products screen: the active categories and their writes (create,
// edit, deactivate). The catalogue names its rows' categories from this list. Owned by the
// screen's ProductsController, which reloads it on change events. UI thread only.
class CategoriesController : public QObject {
    Q_OBJECT
public:
    explicit CategoriesController(QObject* parent = nullptr);

    QProperty<QList<Category>> categories;
    QProperty<bool> categoriesBusy{false};

    // A failure keeps what is shown; only the newest load writes the list.
    QCoro::Task<> loadCategories();
    // Drops the loads still under way: they write nothing when they end.
    void invalidateLoads();

    // --- actions; each reports its outcome by notification ---
    // Name and description are trimmed; a blank description is none.
    QCoro::Task<std::optional<Category>> createCategory(QString name, std::optional<QString> description);
    QCoro::Task<bool> updateCategory(Category category);
    // Asks first; only a confirmation deactivates.
    QCoro::Task<> deactivateCategory(Category category);

private:
    CategoryRepository m_categories;
    LoadSequence m_categoryLoads{&categoriesBusy};
};

} // namespace zavod
