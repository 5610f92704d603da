/*
 * Draws the chosen month, its total and a tile for each category from the controller's properties.
 * The arrows only ask the controller for another month; the change comes back through the watched
 * properties, and render() then replaces the whole row of tiles. Arrow icons depend on the layout
 * direction instead of the data, so they are refreshed separately when that direction changes.
 */
#include "expenses/ui/expense_month_summary_card.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "expenses/expenses_controller.h"
#include "expenses/ui/expense_summary_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kArrowSize = 20;

// Leaves the icon out, because it depends on the layout direction; updateArrows() sets it.
QToolButton* arrowButton(const QString& tooltipKey)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIconSize(QSize(kArrowSize, kArrowSize));
    button->setToolTip(trKey(tooltipKey));
    return button;
}

} // namespace

ExpenseMonthSummaryCard::ExpenseMonthSummaryCard(ExpensesController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    const AppTheme& theme = activeTheme();
    auto* title = new QLabel(trKey(u"expenses.monthlySummary"_s));
    title->setFont(theme.font(16, QFont::DemiBold));
    m_previous = arrowButton(u"expenses.previousMonth"_s);
    m_next = arrowButton(u"expenses.nextMonth"_s);
    m_month = new QLabel;
    m_month->setFixedWidth(kMonthLabelWidth);
    m_month->setAlignment(Qt::AlignCenter);
    m_month->setFont(theme.font(14, QFont::Bold));

    auto* header = new QHBoxLayout;
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_previous);
    header->addWidget(m_month);
    header->addWidget(m_next);

    m_row = new QWidget;
    m_tiles = new QHBoxLayout(m_row);
    m_tiles->setContentsMargins(0, 0, 0, 0);
    m_tiles->setSpacing(kTileGap);
    auto* scroll = new QScrollArea;
    scroll->setWidget(m_row);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 12);
    column->setSpacing(12);
    column->addLayout(header);
    column->addWidget(scroll);

    connect(m_previous, &QToolButton::clicked, this, [this] {
        if (m_controller) {
            runDetached(u"ExpensesController.previousMonth"_s, m_controller->previousMonth());
        }
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        // Asks again at click time, since the button's enabled state dates from the last render.
        if (m_controller && m_controller->canGoToNextMonth()) {
            runDetached(u"ExpensesController.nextMonth"_s, m_controller->nextMonth());
        }
    });
    m_watches = onAnyChange(
        {&controller.summaryMonth, &controller.categoryTotals, &controller.monthTotal}, [this] { render(); });
    // Both calls must come before the height is fixed: the row's size hint counts only the tiles
    // that render() has added. The height is not computed again later, so it relies on the month
    // tile being there from the first render.
    render();
    updateArrows();
    // The row is as tall as a tile plus the room a sideways scroll bar takes.
    scroll->setFixedHeight(m_row->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
}

// Looks the tiles up among the row's direct children instead of keeping a list. Adding a tile to
// the layout makes it a child of m_row, and this is how render() finds both the old tiles and the
// new ones.
QList<ExpenseSummaryTile*> ExpenseMonthSummaryCard::tiles() const
{
    return m_row->findChildren<ExpenseSummaryTile*>(Qt::FindDirectChildrenOnly);
}

void ExpenseMonthSummaryCard::render()
{
    if (!m_controller) {
        return;
    }
    m_month->setText(localizedDateFormat(u"MMMM yyyy"_s, m_controller->summaryMonth.value()));
    m_next->setEnabled(m_controller->canGoToNextMonth());
    // The tiles are deleted at once and not with deleteLater, because tiles() is called again
    // below and would otherwise return the old ones too. Deleting a widget also takes it out of
    // its layout.
    for (ExpenseSummaryTile* tile : tiles()) {
        delete tile;
    }
    // Clears what is left in the layout, such as the stretch from the previous render, which is no
    // widget and so is not reached through tiles(). Without this the stretches would pile up in
    // front of the new tiles.
    while (QLayoutItem* item = m_tiles->takeAt(0)) {
        delete item;
    }
    const QList<ExpenseCategoryTotal> totals = m_controller->categoryTotals.value();
    auto* month = new ExpenseSummaryTile(trKey(u"expenses.totalThisMonth"_s),
        formatMoney(m_controller->monthTotal.value()), IconGlyph::wallet);
    // With no categories the month tile still appears, alone and with a count of 0.
    month->setSubtitle(trPlural(u"expenses.summaryCategories"_s, totals.size()));
    m_tiles->addWidget(month);
    const QList<QColor> colours{activeTheme().scheme.tertiary, activeTheme().scheme.secondary,
        activeTheme().scheme.error, activeTheme().scheme.primary};
    for (int i = 0; i < totals.size(); ++i) {
        auto* tile = new ExpenseSummaryTile(totals[i].name, formatMoney(totals[i].total), IconGlyph::receipt);
        // The four colours repeat in order: tile 3 gets the fourth, and tile 4 starts over with
        // the first, as 4 % 4 is 0.
        tile->setColor(colours[i % colours.size()]);
        m_tiles->addWidget(tile);
    }
    // The month tile's subtitle makes it the tallest; the others take its height so the row lines up.
    const int height = month->sizeHint().height();
    for (ExpenseSummaryTile* tile : tiles()) {
        tile->setFixedHeight(height);
    }
    // Takes up the spare width, so a few tiles stay together at the start of the row.
    m_tiles->addStretch(1);
}

void ExpenseMonthSummaryCard::updateArrows()
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QColor colour = activeTheme().scheme.onSurfaceVariant;
    // "Previous" points towards the start of the line, which is on the right in Arabic.
    m_previous->setIcon(glyphIcon(IconGlyph::chevronLeft, colour, rtl));
    m_next->setIcon(glyphIcon(IconGlyph::chevronRight, colour, rtl));
}

void ExpenseMonthSummaryCard::changeEvent(QEvent* event)
{
    // The base class handles the event first; the icons are then redrawn for the new direction.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        updateArrows();
    }
}

} // namespace zavod
