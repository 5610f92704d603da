/*
 * Shows one page of tables for setup, with a search field, a filter for inactive tables and a
 * pagination bar. User input goes to the controller as detached tasks, and the outcome comes back
 * through its setup properties, whose changes schedule render(). Each render throws the rows away
 * and builds new ones, so a row never has to update itself. Rows only report clicks: the list
 * passes an edit on as formRequested() and sends a toggle to the controller itself.
 */
#include "cafe/ui/table_setup_list.h"

#include "cafe/tables_controller.h"
#include "core/async.h"
#include "core/page_summary.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/filter_chip.h"
#include "core/ui/icons.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QColor kTeal(0x00, 0x79, 0x6B);
constexpr int kBadge = 36;

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    setStyleRole(line, u"divider"_s);
    return line;
}

QToolButton* iconButton(IconGlyph glyph, const QColor& colour, const QString& tip)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(glyphIcon(glyph, colour));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Builds a fixed picture of the table it is given. Text, colours and the toggle's icon are settled
// here from isActive and not touched again, so a changed table needs a new row.
TableSetupRow::TableSetupRow(const CafeTable& table, QWidget* parent)
    : QWidget(parent)
    , m_table(table)
{
    const AppTheme& theme = activeTheme();
    auto* badge = new QLabel(QString::number(table.position));
    badge->setObjectName(u"positionBadge"_s);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(kBadge, kBadge);
    badge->setFont(theme.font(13, QFont::Bold));
    const QColor fill = table.isActive ? withOpacity(kTeal, 0.15) : theme.scheme.surfaceContainerHigh;
    const QColor ink = table.isActive ? kTeal : theme.scheme.onSurfaceVariant;
    // A radius of half the size, 18 for 36, turns the square label into a circle.
    badge->setStyleSheet(u"QLabel { background: %1; color: %2; border-radius: %3px; }"_s.arg(
        cssColor(fill), cssColor(ink), QString::number(kBadge / 2)));

    m_name = new QLabel(table.name);
    QFont nameFont = theme.font(14, QFont::Bold);
    nameFont.setStrikeOut(!table.isActive);
    m_name->setFont(nameFont);
    QStringList parts;
    // The area can be missing or present but empty. Both are skipped, so the details don't start
    // with a lone separator.
    if (table.area && !table.area->isEmpty()) {
        parts << *table.area;
    }
    parts << trKey(u"tables.seats"_s, {{u"n"_s, QString::number(table.seats)}});
    if (!table.isActive) {
        parts << trKey(u"tables.inactive"_s);
    }
    m_details = new QLabel(parts.join(u" · "_s));
    m_details->setFont(theme.font(12));
    QPalette muted = m_details->palette();
    muted.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    m_details->setPalette(muted);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_name);
    texts->addWidget(m_details);

    m_edit = iconButton(IconGlyph::edit, theme.scheme.onSurfaceVariant, trKey(u"tables.editTable"_s));
    // One button serves both directions. It emits the same signal either way, and the receiver
    // works out the new state from the table's isActive.
    m_toggle = table.isActive
        ? iconButton(IconGlyph::trash, theme.scheme.error, trKey(u"tables.deactivate"_s))
        : iconButton(IconGlyph::restore, kTeal, trKey(u"tables.reactivate"_s));
    // Both signals carry the row's own copy of the table, so they report the state the row
    // displays.
    connect(m_edit, &QToolButton::clicked, this, [this] { Q_EMIT editRequested(m_table); });
    connect(m_toggle, &QToolButton::clicked, this, [this] { Q_EMIT toggleRequested(m_table); });

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(20, 10, 20, 10);
    line->setSpacing(14);
    line->addWidget(badge);
    line->addLayout(texts, 1);
    line->addWidget(m_edit);
    line->addWidget(m_toggle);
}

TableSetupList::TableSetupList(TablesController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_search = new SearchField;
    m_search->setHint(trKey(u"tables.searchHint"_s));
    m_search->setFixedWidth(kSearchWidth);
    // The search text and the filter are restored before their signals are connected further down,
    // so filling them in doesn't send a request to the controller.
    m_search->setText(controller.setupSearch.value());
    m_inactive = new FilterChip(trKey(u"tables.showInactive"_s));
    m_inactive->setChecked(controller.showInactive.value());
    m_add = new AppButton(trKey(u"tables.addTable"_s));
    m_add->setGlyph(IconGlyph::add);
    m_add->setOnPressed([this] { Q_EMIT formRequested(std::nullopt); });
    m_quickAdd = new AppButton(trKey(u"tables.quickAdd"_s), AppButtonVariant::secondary);
    m_quickAdd->setGlyph(IconGlyph::bolt);
    m_quickAdd->setOnPressed([this] { Q_EMIT quickAddRequested(); });
    auto* top = new QHBoxLayout;
    top->setContentsMargins(20, 16, 20, 12);
    top->setSpacing(12);
    top->addWidget(m_search);
    top->addWidget(m_inactive);
    top->addStretch(1);
    top->addWidget(m_quickAdd);
    top->addWidget(m_add);

    m_rowsHost = new QWidget;
    m_rowsColumn = new QVBoxLayout(m_rowsHost);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(0);
    // This stretch stays the last item for good. It pushes a short list to the top, and render()
    // inserts the rows in front of it.
    m_rowsColumn->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_rowsHost);
    scroll->viewport()->setAutoFillBackground(false);
    // Comes after setWidget(), which switches the background fill on for the widget it is given.
    m_rowsHost->setAutoFillBackground(false);
    m_empty = new EmptyStateView(IconGlyph::table, trKey(u"tables.emptyTitle"_s));
    m_stack = new QStackedWidget;
    m_stack->addWidget(scroll);
    m_stack->addWidget(m_empty);
    m_pagination = new PaginationBar;
    m_pagination->setVisible(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(top);
    column->addWidget(divider());
    column->addWidget(m_stack, 1);
    column->addWidget(m_pagination);

    connect(m_search, &SearchField::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"TablesController.setSetupSearch"_s, m_controller->setSetupSearch(text));
        }
    });
    connect(m_inactive, &FilterChip::toggled, this, [this](bool show) {
        // The comparison drops a toggle that only repeats what the controller already holds, so it
        // starts no needless task.
        if (m_controller && m_controller->showInactive.value() != show) {
            runDetached(u"TablesController.setShowInactive"_s, m_controller->setShowInactive(show));
        }
    });
    connect(m_pagination, &PaginationBar::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"TablesController.goToSetupPage"_s, m_controller->goToSetupPage(page));
        }
    });
    // showInactive isn't among these: it alters no row by itself, and the rows follow once
    // setupTables changes. The notifiers work only as long as m_watches holds them.
    m_watches = onAnyChange({&controller.setupTables, &controller.setupTotal, &controller.setupPage},
        [this] { m_render.run([this] { render(); }); });
    m_watches.push_back(controller.showInactive.addNotifier([this] {
        if (m_controller) {
            // Without the blocker setChecked() would emit toggled() and run the handler above for
            // a change that came from the controller.
            const QSignalBlocker quiet(m_inactive);
            m_inactive->setChecked(m_controller->showInactive.value());
        }
    }));
    // The notifiers report later changes only, so the values present now need this first render.
    render();
}

bool TableSetupList::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

void TableSetupList::render()
{
    if (!m_controller) {
        return;
    }
    for (TableSetupRow* row : std::as_const(m_rows)) {
        // Deletion waits for the event loop, so a row that is still handling a click isn't
        // destroyed under it.
        row->deleteLater();
    }
    m_rows.clear();
    // Empties the column down to the stretch. Three rows with two dividers and the stretch make 6
    // items, of which 5 go.
    while (m_rowsColumn->count() > 1) {
        QLayoutItem* item = m_rowsColumn->takeAt(0);
        // The rows are already marked for deletion above, so this catches the dividers, which no
        // list keeps track of. The layout item is a separate object that takeAt() hands to the
        // caller, and deleting it leaves its widget alive.
        if (QWidget* widget = item->widget(); widget && !qobject_cast<TableSetupRow*>(widget)) {
            widget->deleteLater();
        }
        delete item;
    }
    const QList<CafeTable> tables = m_controller->setupTables.value();
    int at = 0;
    for (const CafeTable& table : tables) {
        // A divider goes before each row but the first. For three tables the rows land at 0, 2 and
        // 4 and the dividers at 1 and 3, which leaves the stretch at 5.
        if (at > 0) {
            m_rowsColumn->insertWidget(at++, divider());
        }
        auto* row = new TableSetupRow(table);
        connect(row, &TableSetupRow::editRequested, this,
            [this](const CafeTable& t) { Q_EMIT formRequested(t); });
        connect(row, &TableSetupRow::toggleRequested, this, [this](const CafeTable& t) {
            if (m_controller) {
                runDetached(
                    u"TablesController.setTableActive"_s, m_controller->setTableActive(t, !t.isActive));
            }
        });
        m_rowsColumn->insertWidget(at++, row);
        m_rows.append(row);
    }
    // Page 0 is the scroll area, which was added first and has no member, so the order of the
    // addWidget() calls matters. The empty state appears for any empty page, also when a search
    // finds nothing.
    m_stack->setCurrentWidget(tables.isEmpty() ? static_cast<QWidget*>(m_empty) : m_stack->widget(0));
    const int total = m_controller->setupTotal.value();
    const int page = m_controller->setupPage.value();
    m_pagination->setState(total, page, TablesController::kPageSize);
    // The bar gets its numbers even while hidden, so they are right as soon as a second page makes
    // it appear.
    m_pagination->setVisible(summarizePage(total, page, TablesController::kPageSize).pageCount > 1);
}

} // namespace zavod
