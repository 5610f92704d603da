/*
 * Shows the controller's selected customer and rebuilds the cards below the header when the data
 * changes. The constructor makes the fixed header and the scroll area once, then watches the
 * controller's properties; a change goes through scheduleRender() to render(), which fills the
 * header and builds a new set of sections. User actions take the other way: buttons open dialogs
 * and page bars start loads on the controller. The section methods record their widgets in
 * members, which clearParts() resets before each rebuild.
 */
#include "customers/ui/customer_detail_panel.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "customers/customer_labels.h"
#include "customers/customers_controller.h"
#include "customers/ui/credit_adjustment_dialog.h"
#include "customers/ui/customer_statement_dialog.h"
#include "customers/ui/loyalty_points_dialog.h"
#include "customers/ui/receive_payment_dialog.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The stylesheet of the avatar halves this for its corner radius, 40 / 2 = 20, which makes the
// square label a circle.
constexpr int kAvatarSize = 40;
constexpr int kProfileLabelWidth = 110;
constexpr int kSectionGap = 12;

QLabel* text(const QString& value, int size, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(value);
    label->setFont(activeTheme().font(size, weight));
    // At the reading start of the screen whatever the text's own direction: a phone number, an
    // amount or a date in an Arabic panel stays under its heading instead of at the far side.
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter
        | (QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    return label;
}

QLabel* muted(const QString& value, int size = 12)
{
    QLabel* label = text(value, size);
    setStyleRole(label, u"muted"_s);
    return label;
}

// Replaces the label's whole stylesheet, and the colour is fixed at the moment of the call; rows
// and figures get a new one when they are rebuilt.
void paint(QLabel* label, const QColor& colour)
{
    label->setStyleSheet(u"color: %1;"_s.arg(colour.name()));
}

// The isolate keeps the sign, digits and currency text in order inside a right-to-left sentence,
// such as the translated balance line of a transaction.
QString money(qint64 amount)
{
    return ltrIsolate(formatMoney(amount));
}

// A bordered card: its bold title with an optional action at the end, then `content`.
QFrame* sectionCard(const QString& title, QWidget* content, QWidget* trailing = nullptr)
{
    auto* card = new QFrame;
    setStyleRole(card, u"card"_s);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    // The stretch of 1 lets the title take the free width, which pushes `trailing` to the end of
    // the heading. Without a trailing widget the title has the row to itself.
    heading->addWidget(text(title, 14, QFont::Bold), 1);
    if (trailing) {
        heading->addWidget(trailing);
    }
    column->addLayout(heading);
    // `content` and `trailing` arrive without a parent; adding them to the layouts makes them
    // children of the card, so they are deleted together with it.
    column->addWidget(content);
    return card;
}

QWidget* figure(const QString& label, QLabel* value)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(muted(label));
    column->addWidget(value);
    return box;
}

// The sign of the amount picks the look: 5000 raises the debt and gets the shopping bag in the
// error colour, -2000 gets the wallet in the primary colour. Zero falls in the second group.
QWidget* transactionRow(const CustomerTransaction& entry)
{
    const AppTheme& theme = activeTheme();
    const bool raisesDebt = entry.amount > 0;
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(10);
    line->addWidget(new GlyphView(raisesDebt ? IconGlyph::shoppingBag : IconGlyph::wallet, 20,
        [raisesDebt](const AppTheme& t) { return raisesDebt ? t.scheme.error : t.scheme.primary; }));
    auto* start = new QVBoxLayout;
    start->setSpacing(1);
    start->addWidget(text(transactionTypeLabel(entry.type), 13, QFont::Medium));
    start->addWidget(muted(ltrIsolate(formatDateTime(entry.createdAt))));
    line->addLayout(start, 1);
    auto* end = new QVBoxLayout;
    end->setSpacing(1);
    QLabel* amount = text(money(entry.amount), 13, QFont::DemiBold);
    paint(amount, raisesDebt ? theme.scheme.error : theme.scheme.primary);
    // text() and muted() align to the reading start, so both labels of this column are turned to
    // the trailing edge, where the amounts of successive rows line up.
    amount->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // The balance comes from the entry itself rather than from adding up the rows, so it does not
    // depend on which entries are listed.
    QLabel* after = muted(trKey(u"customers.balanceShort"_s, {{u"amount"_s, money(entry.balanceAfter)}}));
    after->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    end->addWidget(amount);
    end->addWidget(after);
    line->addLayout(end);
    return row;
}

QWidget* saleRow(const Sale& sale)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(10);
    line->addWidget(
        new GlyphView(IconGlyph::receipt, 20, [](const AppTheme& t) { return t.scheme.onSurfaceVariant; }));
    auto* start = new QVBoxLayout;
    start->setSpacing(1);
    start->addWidget(text(ltrIsolate(sale.invoiceNo), 13, QFont::Medium));
    // Only the date is isolated: the translated status after the dot keeps its own direction and
    // cannot reorder the digits of the date.
    start->addWidget(muted(
        ltrIsolate(formatDateTime(sale.createdAt)) + u" \u00B7 "_s + customerSaleStatusLabel(sale.status)));
    line->addLayout(start, 1);
    QLabel* total = text(money(sale.total), 13, QFont::DemiBold);
    line->addWidget(total);
    return row;
}

// The message of a section without rows.
QLabel* nothingYet(const QString& key)
{
    QLabel* label = muted(trKey(key), 13);
    // Overrides the alignment to the reading start that text() has set.
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(0, 8, 0, 8);
    return label;
}

} // namespace

CustomerDetailPanel::CustomerDetailPanel(CustomersController& controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(&controller)
{
    setObjectName(u"customerDetailPanel"_s);
    setStyleRole(this, u"surface"_s);
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(kPanelWidth);
    const AppTheme& theme = activeTheme();

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 8, 14);
    headerRow->setSpacing(12);
    m_avatar = new QLabel;
    m_avatar->setFixedSize(kAvatarSize, kAvatarSize);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_avatar->setFont(theme.font(17, QFont::DemiBold));
    // The first arg() call fills %1 and %2 with the two colours; the second then fills the lowest
    // marker left, %3, with the radius.
    m_avatar->setStyleSheet(
        u"background: %1; color: %2; border-radius: %3px;"_s
            .arg(theme.scheme.primaryContainer.name(), theme.scheme.onPrimaryContainer.name())
            .arg(kAvatarSize / 2));
    auto* identity = new QVBoxLayout;
    identity->setSpacing(2);
    m_name = text(QString(), 16, QFont::DemiBold);
    // With no minimum and an ignored width hint, a long name is cut off inside the fixed-width
    // panel instead of pushing the close button out. render() puts the full name in the tooltip.
    m_name->setMinimumWidth(0);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_phone = muted(QString(), 13);
    identity->addWidget(m_name);
    identity->addWidget(m_phone);
    m_close = new QToolButton;
    m_close->setAutoRaise(true);
    m_close->setIcon(glyphIcon(IconGlyph::close, theme.scheme.onSurfaceVariant));
    m_close->setIconSize(QSize(20, 20));
    m_close->setToolTip(trKey(u"customers.close"_s));
    headerRow->addWidget(m_avatar, 0, Qt::AlignTop);
    headerRow->addLayout(identity, 1);
    headerRow->addWidget(m_close, 0, Qt::AlignTop);

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);

    m_scroll = new ScrollPanel;
    // The sections follow the width of the viewport, which is what makes the long values in the
    // profile wrap.
    m_scroll->setWidgetResizable(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(divider);
    column->addWidget(m_scroll, 1);

    // The click does not hide the panel itself. It clears the selection, and render() hides the
    // panel once `selectedCustomer` is empty.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_controller) {
            m_controller->clearSelection();
        }
    });
    // The notifiers have to be kept: destroying a QPropertyNotifier ends its subscription. The
    // permission is watched with the data because it decides which buttons exist.
    m_watches
        = onAnyChange({&controller.selectedCustomer, &controller.transactions, &controller.transactionsTotal,
                          &controller.transactionsPage, &controller.sales, &controller.salesTotal,
                          &controller.salesPage, &controller.canManageCustomers},
            [this] { scheduleRender(); });
    // The watches report later changes, so the state the controller already has is drawn here.
    render();
}

void CustomerDetailPanel::scheduleRender()
{
    m_render.run([this] { render(); });
}

// Must run before the sections are built. Each section sets only the members it really draws, so
// whatever is left out stays null or zero instead of pointing at a widget of the previous drawing,
// which is about to be deleted.
void CustomerDetailPanel::clearParts()
{
    m_balance = m_limit = m_available = m_points = nullptr;
    m_receive = m_adjust = m_manageLoyalty = m_statement = nullptr;
    m_transactionsPages = m_salesPages = nullptr;
    m_transactionRows = m_saleRows = 0;
}

// Brings the whole panel in line with the controller. With no customer selected it hides the panel
// and stops, leaving the last sections in place, so the part pointers still refer to existing
// widgets. The section methods dereference `selectedCustomer` without a check and rely on the test
// made here.
void CustomerDetailPanel::render()
{
    // A drawing may have been scheduled before the controller was destroyed; the QPointer is null
    // by then.
    if (!m_controller) {
        return;
    }
    const std::optional<Customer> selected = m_controller->selectedCustomer.value();
    setVisible(selected.has_value());
    if (!selected) {
        return;
    }
    const QString name = selected->name.trimmed();
    // The test for an empty name has to come first, as at(0) needs at least one character. A name
    // of " anna" is trimmed and gives "A"; a blank one gives "?".
    m_avatar->setText(name.isEmpty() ? u"?"_s : QString(name.at(0)).toUpper());
    m_name->setText(selected->name);
    m_name->setToolTip(selected->name);
    const QString phone = selected->phone.value_or(QString()).trimmed();
    m_phone->setText(ltrIsolate(phone));
    // A hidden label takes no room in the layout, so the name does not keep an empty line under
    // it.
    m_phone->setVisible(!phone.isEmpty());

    // Redrawn whole on each change; the reader keeps their place in the list of sections.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    clearParts();
    const bool mayManage = m_controller->canManageCustomers.value();
    auto* sections = new QWidget;
    auto* column = new QVBoxLayout(sections);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(kSectionGap);
    column->addWidget(profileSection());
    column->addWidget(creditSection(mayManage));
    column->addWidget(loyaltySection(mayManage));
    column->addWidget(statementSection());
    column->addWidget(transactionsSection());
    column->addWidget(salesSection());
    column->addStretch(1);
    // The scroll area deletes the sections drawn before.
    m_scroll->setWidget(sections);
    // The new sections are laid out on the next pass of the event loop; only then does the
    // scroll bar have its range again.
    QTimer::singleShot(0, this, [this, scrolled] { m_scroll->verticalScrollBar()->setValue(scrolled); });
}

QWidget* CustomerDetailPanel::profileSection()
{
    const Customer customer = *m_controller->selectedCustomer.value();
    auto* rows = new QWidget;
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // A missing value, an empty one and one of spaces alone all become the same dash, so a row
    // never looks unfilled.
    const auto orDash = [](const std::optional<QString>& value) {
        const QString trimmed = value.value_or(QString()).trimmed();
        return trimmed.isEmpty() ? u"\u2014"_s : trimmed;
    };
    // The first of each pair is a translation key, looked up in the loop below; the second is the
    // finished text.
    const QList<std::pair<QString, QString>> lines{
        {u"customers.email"_s, orDash(customer.email)},
        {u"customers.address"_s, orDash(customer.address)},
        {u"customers.notes"_s, orDash(customer.notes)},
        {u"customers.memberSince"_s, ltrIsolate(formatDate(customer.createdAt))},
    };
    for (int i = 0; i < lines.size(); ++i) {
        QLabel* label = muted(trKey(lines[i].first), 13);
        // The same width in each row keeps the values in one straight column, whatever the length
        // of the translated labels.
        label->setFixedWidth(kProfileLabelWidth);
        QLabel* value = text(lines[i].second, 13);
        value->setWordWrap(true);
        // The value may wrap to several lines; the label stays level with the first of them.
        grid->addWidget(label, i, 0, Qt::AlignTop);
        grid->addWidget(value, i, 1);
    }
    grid->setColumnStretch(1, 1);
    return sectionCard(trKey(u"customers.profile"_s), rows);
}

// Shows balance, limit and what is still available, all taken from creditFiguresOf() so that they
// agree with each other. Without the permission to manage, neither button is created and
// `m_receive` and `m_adjust` stay null.
QWidget* CustomerDetailPanel::creditSection(bool mayManage)
{
    const Customer customer = *m_controller->selectedCustomer.value();
    const CreditFigures figures = creditFiguresOf(customer);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(12);
    m_balance = text(money(figures.balance), 15, QFont::Bold);
    if (figures.owes) {
        paint(m_balance, activeTheme().scheme.error);
    }
    m_limit = text(money(figures.limit), 15, QFont::Bold);
    m_available = text(money(figures.available), 15, QFont::Bold);
    numbers->addWidget(figure(trKey(u"customers.balance"_s), m_balance), 1);
    numbers->addWidget(figure(trKey(u"customers.limit"_s), m_limit), 1);
    numbers->addWidget(figure(trKey(u"customers.available"_s), m_available), 1);
    column->addLayout(numbers);
    if (mayManage) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        m_receive = new AppButton(trKey(u"customers.receivePayment"_s));
        m_receive->setGlyph(IconGlyph::wallet);
        // The payment button is shown either way, but it is given an action only while the
        // customer owes something.
        if (figures.owes) {
            // The customer is captured by value because the handler runs long after this method
            // has returned. The dialog therefore works on the record as it was drawn. The
            // controller is tested at the click, since it may be gone by then.
            m_receive->setOnPressed([this, customer] {
                if (m_controller) {
                    ReceivePaymentDialog::open(m_controller, customer, window());
                }
            });
        }
        m_adjust = new AppButton(trKey(u"customers.adjust"_s), AppButtonVariant::secondary);
        m_adjust->setGlyph(IconGlyph::edit);
        m_adjust->setOnPressed([this, customer] {
            if (m_controller) {
                // The parent is the top-level window, not this panel or a section, as the sections
                // are replaced at the next drawing.
                CreditAdjustmentDialog::open(m_controller, customer, window());
            }
        });
        buttons->addWidget(m_receive);
        buttons->addWidget(m_adjust);
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    return sectionCard(trKey(u"customers.credit"_s), content);
}

// The button is passed to sectionCard() as the trailing widget. Without the permission it is still
// null from clearParts(), and the card then has a title only.
QWidget* CustomerDetailPanel::loyaltySection(bool mayManage)
{
    const Customer customer = *m_controller->selectedCustomer.value();
    if (mayManage) {
        m_manageLoyalty = new AppButton(trKey(u"customers.manage"_s), AppButtonVariant::text);
        m_manageLoyalty->setOnPressed([this, customer] {
            if (m_controller) {
                LoyaltyPointsDialog::open(m_controller, customer, window());
            }
        });
    }
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new GlyphView(IconGlyph::badge, 22, [](const AppTheme& t) { return t.scheme.primary; }));
    m_points = text(QString::number(customer.loyaltyPoints), 18, QFont::Bold);
    row->addWidget(m_points);
    row->addWidget(muted(trKey(u"customers.points"_s), 13), 1);
    return sectionCard(trKey(u"customers.loyalty"_s), content, m_manageLoyalty);
}

QWidget* CustomerDetailPanel::statementSection()
{
    // Offered to everyone who can open the screen: a statement changes nothing.
    const Customer customer = *m_controller->selectedCustomer.value();
    m_statement = new AppButton(trKey(u"customers.generateStatementPdf"_s), AppButtonVariant::secondary);
    m_statement->setGlyph(IconGlyph::receipt);
    m_statement->setExpand(true);
    m_statement->setOnPressed([this, customer] {
        if (m_controller) {
            CustomerStatementDialog::open(m_controller, customer, window());
        }
    });
    // The button is itself the content of the card, so no widget is wrapped around it.
    return sectionCard(trKey(u"customers.statement"_s), m_statement);
}

// Lists the entries the controller holds now, with a page bar below. An empty list gets a message
// instead: no bar is made, and the row count stays at the zero set by clearParts().
QWidget* CustomerDetailPanel::transactionsSection()
{
    const QList<CustomerTransaction> entries = m_controller->transactions.value();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (entries.isEmpty()) {
        column->addWidget(nothingYet(u"customers.noTransactions"_s));
    } else {
        for (const CustomerTransaction& entry : entries) {
            column->addWidget(transactionRow(entry));
        }
        // Counts the rows drawn, while the total given to the page bar below is the controller's
        // own figure.
        m_transactionRows = static_cast<int>(entries.size());
        m_transactionsPages = new PaginationBar;
        m_transactionsPages->setCompact(true);
        m_transactionsPages->setState(m_controller->transactionsTotal.value(),
            m_controller->transactionsPage.value(), CustomersController::kDetailPageSize);
        // Connected after setState(), so setting the first state cannot start a load. The bar is
        // new at each drawing, and its connection ends when it is deleted.
        connect(m_transactionsPages, &PaginationBar::pageRequested, this, [this](int page) {
            if (m_controller) {
                // The click does not wait for the load. New entries reach the panel through the
                // watched properties, which schedule another drawing.
                runDetached(u"CustomersController.loadTransactions"_s, m_controller->loadTransactions(page));
            }
        });
        column->addWidget(m_transactionsPages);
    }
    return sectionCard(trKey(u"customers.transactionHistory"_s), content);
}

// Built like the transactions, but with its own list, total and page, so turning the pages of one
// list does not ask for a load of the other.
QWidget* CustomerDetailPanel::salesSection()
{
    const QList<Sale> sales = m_controller->sales.value();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (sales.isEmpty()) {
        column->addWidget(nothingYet(u"customers.noSales"_s));
    } else {
        for (const Sale& sale : sales) {
            column->addWidget(saleRow(sale));
        }
        m_saleRows = static_cast<int>(sales.size());
        m_salesPages = new PaginationBar;
        m_salesPages->setCompact(true);
        // The bar keeps nothing from one drawing to the next: its page is read back from the
        // controller each time.
        m_salesPages->setState(m_controller->salesTotal.value(), m_controller->salesPage.value(),
            CustomersController::kDetailPageSize);
        connect(m_salesPages, &PaginationBar::pageRequested, this, [this](int page) {
            if (m_controller) {
                runDetached(u"CustomersController.loadSales"_s, m_controller->loadSales(page));
            }
        });
        column->addWidget(m_salesPages);
    }
    return sectionCard(trKey(u"customers.salesHistory"_s), content);
}

} // namespace zavod
