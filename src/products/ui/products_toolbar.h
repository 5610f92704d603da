#pragma once

#include "core/debouncer.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QComboBox;

namespace zavod {

class ExpiryFilterChip;
class FilterChip;
class ProductsController;

// The catalogue's filters, on a row that wraps when narrow: the category, "Low stock", "Show
// inactive" and, outside café mode, the three expiry chips with their counts.
class ProductsToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCategoryWidth = 240;

    explicit ProductsToolbar(ProductsController& controller, QWidget* parent = nullptr);

    QComboBox* categoryBox() const { return m_category; }
    FilterChip* lowStockChip() const { return m_lowStock; }
    FilterChip* showInactiveChip() const { return m_inactive; }
    // Null in café mode.
    ExpiryFilterChip* expiryChip(int index) const;
    bool showsExpiryChips() const { return !m_expiry.isEmpty(); }

private:
    void scheduleRender();
    void render();

    QPointer<ProductsController> m_controller;
    QComboBox* m_category;
    FilterChip* m_lowStock;
    FilterChip* m_inactive;
    QList<ExpiryFilterChip*> m_expiry;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
