/*
 * Builds the panel that shows the supplier held in the controller's `selected` property. Data
 * flows one way: the panel and its two tabs watch controller properties, and a change goes through
 * a zero-delay debouncer to `render()`, which builds fresh widgets from the current values. User
 * actions go back as controller calls or as dialog openers started with `runDetached`, and what
 * they change returns through the watched properties. The header is replaced on each render, while
 * the tabs live as long as the panel and swap only their content. The controller is held by
 * `QPointer`, so callbacks test it before use.
 */
#include "purchases/ui/supplier_detail_panel.h"

#include "core/async.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/flow_layout.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "purchases/suppliers_controller.h"
#include "purchases/ui/supplier_dialogs.h"
#include "purchases/ui/supplier_rows.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Returned without a parent; the layout the caller adds it to hands it to that layout's widget.
// The font is taken from the theme once, at creation.
QLabel* label(const QString& text, int size, QFont::Weight weight = QFont::Normal)
{
    auto* shown = new QLabel(text);
    shown->setFont(activeTheme().font(size, weight));
    // At the reading start of the screen whatever the text's own direction: a Latin name or a
    // date in an Arabic panel stays beside its icon.
    shown->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter
        | (QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    return shown;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    setStyleRole(line, u"divider"_s);
    return line;
}

} // namespace

// Shows a snapshot: the supplier is copied into `m_supplier` and nothing here watches for changes.
// A new balance or permission appears because the panel deletes this header and builds another, so
// pointers to its labels and buttons must not be kept across a render.
SupplierDetailHeader::SupplierDetailHeader(
    SuppliersController* controller, const Supplier& supplier, bool mayManage, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_supplier(supplier)
{
    const AppTheme& theme = activeTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 10, 14);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    m_name = label(supplier.name, 17, QFont::Bold);
    m_name->setMinimumWidth(0);
    // The ignored width together with the zero minimum keeps a long name from demanding more room
    // than the fixed-width panel has. The tooltip holds the full name for when it is cut off.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_name->setToolTip(supplier.name);
    m_close = new QToolButton;
    m_close->setAutoRaise(true);
    m_close->setIcon(glyphIcon(IconGlyph::close, theme.scheme.onSurfaceVariant));
    m_close->setIconSize(QSize(20, 20));
    m_close->setToolTip(trKey(u"suppliers.actionClose"_s));
    // Only the selection is cleared here. The panel watches that property and removes this header
    // and hides itself in its own render.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_controller) {
            m_controller->clearSelection();
        }
    });
    top->addWidget(m_name, 1);
    top->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(top);

    // The phone has to stay first, because the loop below recognises it by index 0 when it
    // isolates the text as left to right.
    const QList<std::pair<IconGlyph, std::optional<QString>>> contacts{
        {IconGlyph::dialpad, supplier.phone},
        {IconGlyph::person, supplier.email},
        {IconGlyph::storefront, supplier.address},
        {IconGlyph::note, supplier.notes},
    };
    for (int i = 0; i < contacts.size(); ++i) {
        // An absent value and one of blanks alone both end up empty and get no line, so
        // `m_contacts` can hold fewer than four labels and its indexes do not match those of
        // `contacts`.
        const QString value = contacts[i].second.value_or(QString()).trimmed();
        if (value.isEmpty()) {
            continue;
        }
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(
            new GlyphView(contacts[i].first, 16, [](const AppTheme& t) { return t.scheme.onSurfaceVariant; }),
            0, Qt::AlignTop);
        // The phone reads left to right inside Arabic text; the rest in its own direction.
        QLabel* text = label(i == 0 ? ltrIsolate(value) : value, 13);
        text->setWordWrap(true);
        m_contacts.append(text);
        line->addWidget(text, 1);
        column->addLayout(line);
    }

    // Strictly above zero: a balance of 0 or below gets the neutral colours and a disabled pay
    // button.
    const bool owed = supplier.balance > 0;
    auto* box = new QFrame;
    box->setObjectName(u"supplierOwedBox"_s);
    QColor tint = theme.scheme.errorContainer;
    tint.setAlphaF(0.45F);
    const QColor fill = owed ? tint : theme.scheme.surfaceContainerHigh;
    // The selector names this one box because `QLabel` is a `QFrame` too, and a bare `QFrame` rule
    // would also paint the labels inside. `HexArgb` keeps the 0.45 opacity of the tint, which the
    // default colour name would drop.
    box->setStyleSheet(
        u"QFrame#supplierOwedBox { background: %1; border-radius: 10px; }"_s.arg(fill.name(QColor::HexArgb)));
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 10, 12, 10);
    boxRow->setSpacing(10);
    boxRow->addWidget(new GlyphView(IconGlyph::wallet, 22,
        [owed](const AppTheme& t) { return owed ? t.scheme.error : t.scheme.onSurfaceVariant; }));
    boxRow->addWidget(label(trKey(u"suppliers.balanceOwed"_s), 13), 1);
    m_balance = label(ltrIsolate(formatMoney(supplier.balance)), 22, QFont::Bold);
    m_balance->setStyleSheet(
        u"color: %1;"_s.arg((owed ? theme.scheme.error : theme.scheme.onSurface).name()));
    boxRow->addWidget(m_balance);
    column->addWidget(box);

    auto* buttons = new QWidget;
    auto* flow = new FlowLayout(buttons, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Without the permission both buttons are never created and `m_pay` and `m_edit` stay null, so
    // code using them must test for that.
    if (mayManage) {
        m_pay = new AppButton(trKey(u"suppliers.actionPay"_s));
        m_pay->setGlyph(IconGlyph::wallet);
        if (owed) {
            // The opener takes the supplier by value, so the dialog keeps its own copy when a
            // render deletes this header. The parent is `window()` and not `this` for the same
            // reason: a dialog owned by the header would be destroyed with it.
            m_pay->setOnPressed([this] {
                if (m_controller) {
                    runDetached(
                        u"openSupplierPayment"_s, openSupplierPayment(m_controller, m_supplier, window()));
                }
            });
        } else {
            m_pay->setEnabled(false);
            m_pay->setToolTip(trKey(u"suppliers.actionNothingOwed"_s));
        }
        m_edit = new AppButton(trKey(u"suppliers.actionEdit"_s), AppButtonVariant::secondary);
        m_edit->setGlyph(IconGlyph::edit);
        // Passing `m_supplier` fills the opener's optional argument, which is what makes the form
        // edit instead of add.
        m_edit->setOnPressed([this] {
            if (m_controller) {
                runDetached(u"openSupplierForm"_s, openSupplierForm(m_controller, m_supplier, window()));
            }
        });
        flow->addWidget(m_pay);
        flow->addWidget(m_edit);
    }
    m_statement = new AppButton(trKey(u"suppliers.actionStatement"_s), AppButtonVariant::secondary);
    m_statement->setGlyph(IconGlyph::receipt);
    m_statement->setOnPressed([this] {
        if (m_controller) {
            runDetached(
                u"openSupplierStatement"_s, openSupplierStatement(m_controller, m_supplier, window()));
        }
    });
    flow->addWidget(m_statement);
    column->addWidget(buttons);
}

// The column holds a single child, `m_content`, which `showRows()` replaces as a whole. Until the
// first call there is none, so a subclass renders once in its constructor.
SupplierDetailList::SupplierDetailList(QWidget* parent)
    : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

// Gives null for an index outside the rows shown, negative ones included. The pointer is valid
// only until the next `showRows()`.
QWidget* SupplierDetailList::rowAt(int index) const
{
    return index >= 0 && index < m_rowWidgets.size() ? m_rowWidgets[index] : nullptr;
}

// Takes over the widgets in `rows` by placing them in a layout, so the caller must pass newly
// created ones each time and never rows from an earlier call, which are deleted here.
void SupplierDetailList::showRows(
    const QList<QWidget*>& rows, int total, int page, bool loading, const QString& emptyKey)
{
    // Deleting the content destroys the old rows, pager and message with it. The pointers to them
    // are cleared at once, since each branch below sets at most one of `m_pages` and `m_empty`.
    delete m_content;
    m_content = nullptr;
    m_pages = nullptr;
    m_empty = nullptr;
    m_rowWidgets = rows;
    m_rows = static_cast<int>(rows.size());
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (rows.isEmpty()) {
        // While a load is running an empty list stays blank, so the message does not flash up
        // before the first rows arrive.
        if (!loading) {
            m_empty = label(trKey(emptyKey), 13);
            setStyleRole(m_empty, u"muted"_s);
            m_empty->setAlignment(Qt::AlignCenter);
            column->addWidget(m_empty, 1);
        } else {
            column->addStretch(1);
        }
    } else {
        auto* list = new QWidget;
        auto* lines = new QVBoxLayout(list);
        lines->setContentsMargins(12, 4, 12, 4);
        lines->setSpacing(0);
        for (int i = 0; i < rows.size(); ++i) {
            // Lines go between rows only: three rows get two dividers, a single row none.
            if (i > 0) {
                lines->addWidget(divider());
            }
            lines->addWidget(rows[i]);
        }
        // Takes up the spare height, so a short page keeps its rows together at the top.
        lines->addStretch(1);
        auto* scroll = new ScrollPanel(list);
        scroll->setWidgetResizable(true);
        column->addWidget(scroll, 1);
        m_pages = new PaginationBar;
        m_pages->setCompact(true);
        m_pages->setState(total, page, SuppliersController::kDetailPageSize);
        // Signal to signal: the list does not know what it pages through. The subclass connects
        // `pageRequested` to the controller load that fits its rows.
        connect(m_pages, &PaginationBar::pageRequested, this, &SupplierDetailList::pageRequested);
        column->addWidget(m_pages);
    }
    m_column->addWidget(m_content);
}

// Turning a page only starts a load; the tab redraws when the controller's properties change. The
// render at the end shows the values already there, as the watches report later changes only.
SupplierStatementTab::SupplierStatementTab(SuppliersController& controller, QWidget* parent)
    : SupplierDetailList(parent)
    , m_controller(&controller)
{
    connect(this, &SupplierDetailList::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"SuppliersController.loadStatement"_s, m_controller->loadStatement(page));
        }
    });
    // One load can change several of these properties, and the debouncer gathers the changes into
    // one rebuild. The notifiers have to stay in `m_watches`, because destroying a notifier ends
    // its watch.
    m_watches = onAnyChange({&controller.transactions, &controller.transactionsTotal,
                                &controller.transactionsPage, &controller.transactionsLoading},
        [this] { m_render.run([this] { render(); }); });
    render();
}

// Builds a new row for each entry of the current page; the base class deletes the former ones.
void SupplierStatementTab::render()
{
    if (!m_controller) {
        return;
    }
    QList<QWidget*> rows;
    for (const SupplierTransaction& entry : m_controller->transactions.value()) {
        rows.append(new SupplierActivityRow(entry));
    }
    showRows(rows, m_controller->transactionsTotal.value(), m_controller->transactionsPage.value(),
        m_controller->transactionsLoading.value(), u"suppliers.noAccountActivity"_s);
}

// Works as the statement tab does, but over the purchase properties, so a change in one tab's data
// does not rebuild the other.
SupplierPurchasesTab::SupplierPurchasesTab(SuppliersController& controller, QWidget* parent)
    : SupplierDetailList(parent)
    , m_controller(&controller)
{
    connect(this, &SupplierDetailList::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(
                u"SuppliersController.loadPurchaseHistory"_s, m_controller->loadPurchaseHistory(page));
        }
    });
    m_watches = onAnyChange({&controller.purchases, &controller.purchasesTotal, &controller.purchasesPage,
                                &controller.purchasesLoading},
        [this] { m_render.run([this] { render(); }); });
    render();
}

// The rows hold the current page alone, while the total passed on covers more than that page and
// lets the pager work out its range.
void SupplierPurchasesTab::render()
{
    if (!m_controller) {
        return;
    }
    QList<QWidget*> rows;
    for (const Purchase& purchase : m_controller->purchases.value()) {
        rows.append(new SupplierPurchaseRow(purchase));
    }
    showRows(rows, m_controller->purchasesTotal.value(), m_controller->purchasesPage.value(),
        m_controller->purchasesLoading.value(), u"suppliers.noPurchasesRecorded"_s);
}

SupplierDetailPanel::SupplierDetailPanel(SuppliersController& controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(&controller)
{
    setObjectName(u"supplierDetailPanel"_s);
    setStyleRole(this, u"surface"_s);
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(kPanelWidth);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Created once and kept through every change of selection; they follow the controller on their
    // own, so `render()` never has to refill them.
    m_statementTab = new SupplierStatementTab(controller);
    m_purchasesTab = new SupplierPurchasesTab(controller);
    m_tabs = new QTabWidget;
    m_tabs->setDocumentMode(true);
    m_tabs->addTab(m_statementTab, trKey(u"suppliers.tabStatement"_s));
    m_tabs->addTab(m_purchasesTab, trKey(u"suppliers.tabPurchases"_s));
    m_column->addWidget(divider());
    m_column->addWidget(m_tabs, 1);
    // The permission is watched beside the selection because the header decides on its pay and
    // edit buttons only while it is being built.
    m_watches
        = onAnyChange({&controller.selected, &controller.canManageSuppliers}, [this] { scheduleRender(); });
    render();
}

void SupplierDetailPanel::scheduleRender()
{
    m_render.run([this] { render(); });
}

// Replaces the header even when the same supplier is still selected, which is how an edited name
// or a paid balance reaches the screen.
void SupplierDetailPanel::render()
{
    if (!m_controller) {
        return;
    }
    const std::optional<Supplier> selected = m_controller->selected.value();
    delete m_header;
    m_header = nullptr;
    setVisible(selected.has_value());
    if (!selected) {
        m_wasOpen = false;
        return;
    }
    // The first tab is chosen only when the panel goes from closed to open. Going from supplier A
    // straight to B on the purchases tab stays on purchases; closing the panel in between starts B
    // on the statement.
    if (!m_wasOpen) {
        m_tabs->setCurrentIndex(0);
        m_wasOpen = true;
    }
    m_header = new SupplierDetailHeader(m_controller, *selected, m_controller->canManageSuppliers.value());
    // Index 0 puts the header above the divider and tabs, which were added in the constructor and
    // remain in the column.
    m_column->insertWidget(0, m_header);
}

} // namespace zavod
