/*
 * Shows the catalogue's filters and keeps them in step with the controller. A user's choice starts
 * a detached controller call, and the changed properties bring a deferred render() that writes the
 * controller's state back into the widgets. The handlers listen to signals that Qt emits for user
 * actions and not for values set by code, so this write-back does not start another call. The
 * expiry chips are created once, in the constructor, and render() merely updates them.
 */
#include "products/ui/products_toolbar.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/filter_chip.h"
#include "core/ui/flow_layout.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"
#include "data/business_mode_service.h"
#include "products/products_controller.h"
#include "products/ui/expiry_colors.h"
#include "products/ui/expiry_filter_chip.h"

#include <QComboBox>
#include <QFrame>
#include <QSignalBlocker>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kDividerHeight = 24;

QColor iconColorOf(ExpiryFilter filter, const AppTheme& theme)
{
    switch (filter) {
    case ExpiryFilter::expired:
        return expiryStatusColor(ExpiryStatus::expired, theme);
    case ExpiryFilter::expiringSoon:
        return expiryStatusColor(ExpiryStatus::soon, theme);
    // Needs no warning colour, so it falls through to the neutral one below.
    case ExpiryFilter::all:
        break;
    }
    return theme.scheme.onSurfaceVariant;
}

} // namespace

ProductsToolbar::ProductsToolbar(ProductsController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    auto* flow = new FlowLayout(this, 10, 8);
    flow->setContentsMargins(16, 12, 16, 12);

    m_category = new QComboBox;
    m_category->setFixedWidth(kCategoryWidth);
    // The size hint then follows the minimum contents length and not the longest category name.
    m_category->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    flow->addWidget(new LabeledField(trKey(u"products.filter.category"_s), m_category, nullptr));
    m_lowStock = new FilterChip(trKey(u"products.filter.lowStock"_s));
    m_lowStock->setCheckable(true);
    flow->addWidget(m_lowStock);
    m_inactive = new FilterChip(trKey(u"products.filter.showInactive"_s));
    m_inactive->setCheckable(true);
    flow->addWidget(m_inactive);

    // The mode is read once, here: a toolbar that already exists does not gain or lose its chips
    // when it changes. With the café features on, m_expiry stays empty, so the loop in render()
    // has nothing to do.
    if (!cafeFeaturesEnabled()) {
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::VLine);
        divider->setFixedHeight(kDividerHeight);
        flow->addWidget(divider);
        const AppTheme& theme = activeTheme();
        // This order fixes the indexes of expiryChip(): 0 is all, 1 is expired and 2 is expiring
        // soon.
        const std::pair<ExpiryFilter, QString> chips[] = {
            {ExpiryFilter::all, u"expiry.filter.all"_s},
            {ExpiryFilter::expired, u"expiry.filter.expired"_s},
            {ExpiryFilter::expiringSoon, u"expiry.filter.soon"_s},
        };
        for (const auto& [filter, key] : chips) {
            auto* chip = new ExpiryFilterChip(filter, trKey(key));
            chip->setIconColor(iconColorOf(filter, theme));
            connect(chip, &QAbstractButton::clicked, this, [this, chip, value = filter] {
                if (m_controller) {
                    runDetached(u"CatalogueController.setExpiryFilter"_s,
                        m_controller->catalogue().setExpiryFilter(value));
                    // The chip shows the controller's filter, not its own toggle.
                    chip->setChecked(m_controller->catalogue().expiryFilter.value() == value);
                }
            });
            m_expiry.append(chip);
            flow->addWidget(chip);
        }
    }

    connect(m_category, &QComboBox::activated, this, [this](int index) {
        if (!m_controller) {
            return;
        }
        const QVariant id = m_category->itemData(index);
        // The first entry carries a null QVariant and becomes nullopt, which stands for no
        // category filter; the other entries carry their category's id.
        const std::optional<QString> value = id.isNull() ? std::nullopt : std::optional(id.toString());
        runDetached(
            u"CatalogueController.setCategoryFilter"_s, m_controller->catalogue().setCategoryFilter(value));
    });
    connect(m_lowStock, &QAbstractButton::clicked, this, [this](bool checked) {
        if (m_controller) {
            runDetached(
                u"CatalogueController.setLowStockOnly"_s, m_controller->catalogue().setLowStockOnly(checked));
        }
    });
    connect(m_inactive, &QAbstractButton::clicked, this, [this](bool checked) {
        if (m_controller) {
            runDetached(
                u"CatalogueController.setShowInactive"_s, m_controller->catalogue().setShowInactive(checked));
        }
    });
    // Besides the filters themselves, the list holds what the widgets display: the category names,
    // the two counts and the window named in a tooltip.
    m_watches = onAnyChange(
        {&controller.categories().categories, &controller.catalogue().categoryFilter,
            &controller.catalogue().lowStockOnly, &controller.catalogue().showInactive,
            &controller.catalogue().expiryFilter, &controller.catalogue().expiredCount,
            &controller.catalogue().expiringSoonCount, &controller.catalogue().expiryWindowDays},
        [this] { scheduleRender(); });
    // Shows the filters already in force, since the watches report later changes only.
    render();
}

ExpiryFilterChip* ProductsToolbar::expiryChip(int index) const
{
    // An index out of range gives null, and so does any index while the list is empty.
    return index >= 0 && index < m_expiry.size() ? m_expiry[index] : nullptr;
}

void ProductsToolbar::scheduleRender()
{
    // Deferred, so that several properties changing together lead to one refill of the box.
    m_render.run([this] { render(); });
}

void ProductsToolbar::render()
{
    if (!m_controller) {
        return;
    }
    // Clearing and refilling the box moves its current index several times; listeners should not
    // see these passing states.
    const QSignalBlocker quiet(m_category);
    m_category->clear();
    m_category->addItem(trKey(u"products.filter.allCategories"_s), QVariant());
    const std::optional<QString> chosen = m_controller->catalogue().categoryFilter.value();
    // Index 0 is the entry for all categories and stays selected when no category is chosen or the
    // chosen id is not in the list. The match is the entry just added: for the second category the
    // box holds three entries, so the index is 2.
    int current = 0;
    for (const Category& category : m_controller->categories().categories.value()) {
        m_category->addItem(category.name, category.id);
        if (chosen && *chosen == category.id) {
            current = m_category->count() - 1;
        }
    }
    m_category->setCurrentIndex(current);
    m_lowStock->setChecked(m_controller->catalogue().lowStockOnly.value());
    m_inactive->setChecked(m_controller->catalogue().showInactive.value());
    for (ExpiryFilterChip* chip : std::as_const(m_expiry)) {
        // The check mark is derived from the one filter value, so at most one of the three chips
        // is checked after a render.
        chip->setChecked(m_controller->catalogue().expiryFilter.value() == chip->filter());
        switch (chip->filter()) {
        case ExpiryFilter::expired:
            chip->setCount(m_controller->catalogue().expiredCount.value());
            chip->setToolTip(trKey(u"expiry.filter.expiredTooltip"_s));
            break;
        case ExpiryFilter::expiringSoon:
            chip->setCount(m_controller->catalogue().expiringSoonCount.value());
            // The text names the current number of days, so it has to be set again whenever the
            // window changes.
            chip->setToolTip(trKey(u"expiry.filter.soonTooltip"_s,
                {{u"window"_s, expiryDaysLabel(m_controller->catalogue().expiryWindowDays.value())}}));
            break;
        case ExpiryFilter::all:
            break;
        }
    }
}

} // namespace zavod
