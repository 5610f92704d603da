/*
 * Shows the controller's categories as a list, rebuilt from scratch whenever the list, its busy
 * flag or the manage permission changes. The constructor lays out the heading and three stacked
 * pages, progress, empty state and scrolled list, and render() picks one of them. Each entry()
 * made during a render appends its two buttons to m_edit and m_deactivate, so the index in those
 * lists is the row number. Edit and "new" clicks open the form dialog, and deactivate calls the
 * controller. Neither changes the rows directly: the tab waits for the watched properties to
 * change.
 */
#include "products/ui/categories_tab.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/progress_ring.h"
#include "core/ui/theme.h"
#include "products/products_controller.h"
#include "products/ui/category_form_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kBadgeSize = 36;
constexpr IconGlyph kCategoryGlyph = IconGlyph::clipboard;

// The colour is written into the style sheet when the line is made. The heading's divider is made
// once by the constructor, while those between rows are made anew with each list.
QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(u"color: %1;"_s.arg(cssColor(activeTheme().scheme.outlineVariant)));
    return line;
}

QWidget* badge()
{
    auto* circle = new QWidget;
    circle->setObjectName(u"categoryBadge"_s);
    circle->setAttribute(Qt::WA_StyledBackground);
    circle->setFixedSize(kBadgeSize, kBadgeSize);
    // The selector names the object so that the background and radius stay off the glyph inside. A
    // radius of half the size, 36 / 2 = 18, turns the square into a circle.
    circle->setStyleSheet(u"QWidget#categoryBadge { background: %1; border-radius: %2px; }"_s.arg(
        cssColor(activeTheme().scheme.primaryContainer), QString::number(kBadgeSize / 2)));
    auto* centre = new QHBoxLayout(circle);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(
        new GlyphView(kCategoryGlyph, 18, [](const AppTheme& t) { return t.scheme.onPrimaryContainer; }), 0,
        Qt::AlignCenter);
    return circle;
}

// `danger` only picks the theme's error colour for the icon. The icon is coloured here once, so a
// button keeps its colour until a render replaces it.
QToolButton* iconButton(IconGlyph glyph, const QString& tooltip, bool danger)
{
    const ColorScheme& scheme = activeTheme().scheme;
    auto* button = new QToolButton;
    button->setIcon(glyphIcon(glyph, danger ? scheme.error : scheme.onSurfaceVariant));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

CategoriesTab::CategoriesTab(ProductsController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    const AppTheme& theme = activeTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);

    auto* heading = new QHBoxLayout;
    auto* title = new QLabel(trKey(u"products.categories.heading"_s));
    title->setFont(theme.font(theme.titleBar.titleSize, QFont::DemiBold));
    heading->addWidget(title);
    heading->addStretch(1);
    m_new = new AppButton(trKey(u"products.categories.newButton"_s));
    m_new->setGlyph(IconGlyph::add);
    heading->addWidget(m_new);
    column->addLayout(heading);
    column->addWidget(divider());

    m_stack = new QStackedWidget;
    m_progress = new QWidget;
    auto* centre = new QHBoxLayout(m_progress);
    centre->addWidget(new ProgressRing(32, 3), 0, Qt::AlignCenter);
    m_empty = new EmptyStateView(kCategoryGlyph, trKey(u"products.categories.emptyTitle"_s));
    m_empty->setMessage(trKey(u"products.categories.emptyMessage"_s));
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the list follow the width of the viewport instead of staying at its size hint.
    m_scroll->setWidgetResizable(true);
    m_stack->addWidget(m_progress);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_scroll);
    column->addWidget(m_stack, 1);

    // The notifiers have to be kept in m_watches, because a QPropertyNotifier stops watching when
    // it is destroyed. They go through scheduleRender(), while the first render below runs
    // directly, so the tab has its page before the constructor returns. That call must stay last,
    // since render() uses the button and all the pages.
    m_watches = onAnyChange({&controller.categories().categories, &controller.categories().categoriesBusy,
                                &controller.canManageProducts},
        [this] { scheduleRender(); });
    render();
}

// Hands render() to the 0 ms debouncer instead of calling it inside the property's change
// notification.
void CategoriesTab::scheduleRender()
{
    m_render.run([this] { render(); });
}

// No category means a new one; otherwise the form edits the given copy.
void CategoriesTab::openForm(std::optional<Category> category)
{
    if (m_controller) {
        CategoryFormDialog::open(m_controller, std::move(category), this);
    }
}

void CategoriesTab::render()
{
    // The tab doesn't own the controller, and the QPointer turns null once the controller is
    // destroyed. What was shown last then stays.
    if (!m_controller) {
        return;
    }
    const bool canManage = m_controller->canManageProducts.value();
    const QString noPermission = trKey(u"products.tooltip.noManagePermission"_s);
    if (canManage) {
        m_new->setOnPressed([this] { openForm(std::nullopt); });
        m_new->setToolTip(QString());
    } else {
        // Without the permission the press handler is taken away and the tooltip says why. Both
        // branches set both values, because the permission can change while the tab is open.
        m_new->setOnPressed({});
        m_new->setToolTip(noPermission);
    }
    m_shown = m_controller->categories().categories.value();
    // Cleared before the early returns below, so editButton() and deactivateButton() give null on
    // the progress and empty pages and never point into a list that setWidget() has deleted.
    m_edit.clear();
    m_deactivate.clear();
    if (m_shown.isEmpty()) {
        // Progress shows only while there is nothing to list. A reload with categories already
        // present keeps the rows on screen.
        if (m_controller->categories().categoriesBusy.value()) {
            m_stack->setCurrentWidget(m_progress);
            return;
        }
        // The empty page gets its own button, with the same text and action as the one in the
        // heading, but only for users who may manage products.
        if (canManage) {
            auto* create = new AppButton(trKey(u"products.categories.newButton"_s));
            create->setGlyph(IconGlyph::add);
            create->setOnPressed([this] { openForm(std::nullopt); });
            m_empty->setAction(create);
        } else {
            m_empty->setAction(nullptr);
        }
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int index = 0; index < m_shown.size(); ++index) {
        // Dividers go between rows only: three categories get two.
        if (index > 0) {
            rows->addWidget(divider());
        }
        rows->addWidget(entry(m_shown[index], canManage));
    }
    // Takes up the spare height, so a few rows stay at the top instead of spreading out.
    rows->addStretch(1);
    // The scroll area owns its widget and deletes the previous list with its rows and buttons
    // here. m_list must therefore be replaced at the same time.
    m_scroll->setWidget(list);
    m_list = list;
    m_stack->setCurrentWidget(m_scroll);
}

// Builds one row and, as a side effect, appends its buttons to m_edit and m_deactivate. Call it
// once per category and in the order of m_shown, or the row numbers no longer match.
QWidget* CategoriesTab::entry(const Category& category, bool canManage)
{
    const AppTheme& theme = activeTheme();
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(4, 10, 4, 10);
    row->setSpacing(12);
    row->addWidget(badge());
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(category.name);
    // shownNames() finds the labels by this object name, which keeps descriptions out of its
    // result.
    name->setObjectName(u"categoryName"_s);
    name->setFont(theme.font(14, QFont::Medium));
    texts->addWidget(name);
    if (category.description) {
        auto* description = new QLabel;
        setStyleRole(description, u"muted"_s);
        description->setFont(theme.font(13));
        // Measured with the label's own metrics, so the font has to be set first. Text wider than
        // 600 pixels ends in an ellipsis, and the tooltip holds it in full.
        description->setText(
            description->fontMetrics().elidedText(*category.description, Qt::ElideRight, 600));
        description->setToolTip(*category.description);
        texts->addWidget(description);
    }
    row->addLayout(texts, 1);
    auto* edit = iconButton(IconGlyph::edit, trKey(u"products.categories.editTooltip"_s), false);
    auto* deactivate = iconButton(IconGlyph::block, trKey(u"products.categories.deactivateTooltip"_s), true);
    edit->setEnabled(canManage);
    deactivate->setEnabled(canManage);
    // The lambdas capture the category by value, since the reference points into m_shown, which
    // the next render replaces.
    connect(edit, &QToolButton::clicked, this, [this, category] { openForm(category); });
    connect(deactivate, &QToolButton::clicked, this, [this, category] {
        if (m_controller) {
            // The click handler doesn't wait for the task to finish. The row goes when the
            // controller's list changes and triggers a render.
            runDetached(u"CategoriesController.deactivateCategory"_s,
                m_controller->categories().deactivateCategory(category));
        }
    });
    row->addWidget(edit);
    row->addWidget(deactivate);
    m_edit.append(edit);
    m_deactivate.append(deactivate);
    return line;
}

QStringList CategoriesTab::shownNames() const
{
    QStringList names;
    // The scroll area keeps its old list while another page is shown, so the current page is
    // checked before the names are read.
    if (m_stack->currentWidget() != m_scroll || !m_list) {
        return names;
    }
    for (const QLabel* label : m_list->findChildren<QLabel*>(u"categoryName"_s)) {
        names << label->text();
    }
    return names;
}

// Rows count from 0 in the order shown; a negative or too large number gives null.
QToolButton* CategoriesTab::editButton(int row) const
{
    return row >= 0 && row < m_edit.size() ? m_edit[row] : nullptr;
}

QToolButton* CategoriesTab::deactivateButton(int row) const
{
    return row >= 0 && row < m_deactivate.size() ? m_deactivate[row] : nullptr;
}

bool CategoriesTab::showsProgress() const
{
    return m_stack->currentWidget() == m_progress;
}

bool CategoriesTab::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

} // namespace zavod
