/*
 * Builds the row of filters above the sales lists and keeps it in step with the controller. Data
 * runs in a circle: a choice made in a control starts a controller task, the task's changes reach
 * the watched properties, and their notifiers schedule render(), which writes the state back into
 * the controls. The controls therefore hold no filter state of their own. The controller is held
 * weakly, and callbacks do nothing once it is gone.
 */
#include "sales/ui/sales_filter_bar.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/flow_layout.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "sales/sales_history_controller.h"
#include "sales/ui/customer_filter_dialog.h"
#include "sales/ui/sales_date_range_button.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The order here is the order in the status box. Each code is stored as item data, while
// saleStatusLabel() supplies the text shown.
const QStringList kStatuses{u"completed"_s, u"partially_returned"_s, u"returned"_s, u"cancelled"_s};

// A control with its caption above it, as one item of the wrapping row.
QWidget* captioned(const QString& caption, QWidget* control)
{
    // The holder owns both caption and control through its layout, so hiding the holder in
    // render() hides the pair and leaves no stray caption in the row.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* label = new QLabel(caption);
    label->setFont(activeTheme().font(12, QFont::Medium));
    setStyleRole(label, u"muted"_s);
    label->setBuddy(control);
    column->addWidget(label);
    column->addWidget(control);
    return holder;
}

QComboBox* choiceBox(int width, const QString& name)
{
    auto* box = new QComboBox;
    box->setFixedWidth(width);
    box->setFont(activeTheme().font(13));
    // The visible caption is a separate label, so the box gets its own name for screen readers.
    box->setAccessibleName(name);
    return box;
}

QToolButton* smallIconButton(IconGlyph glyph, const QString& tooltip, int size)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(glyphIcon(glyph, activeTheme().scheme.onSurfaceVariant));
    button->setIconSize(QSize(size, size));
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

SalesFilterBar::SalesFilterBar(SalesHistoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    auto* row = new FlowLayout(this, 10, 10);
    row->setContentsMargins(16, 10, 16, 10);
    m_range = new SalesDateRangeButton(controller);
    row->addWidget(m_range);

    m_status = choiceBox(kStatusWidth, trKey(u"salesHistory.filterStatus"_s));
    // Row 0 stands for "no filter" and carries an empty string as data, which the handler below
    // turns into nullopt.
    m_status->addItem(trKey(u"salesHistory.allStatuses"_s), QString());
    for (const QString& status : kStatuses) {
        m_status->addItem(saleStatusLabel(status), status);
    }
    m_statusField = captioned(trKey(u"salesHistory.filterStatus"_s), m_status);
    row->addWidget(m_statusField);

    m_customerField = captioned(trKey(u"salesHistory.filterCustomer"_s), customerBox());
    row->addWidget(m_customerField);

    m_cashier = choiceBox(kCashierWidth, trKey(u"salesHistory.filterCashier"_s));
    m_cashierField = captioned(trKey(u"salesHistory.filterCashier"_s), m_cashier);
    row->addWidget(m_cashierField);

    m_clear = new AppButton(trKey(u"salesHistory.clearFilters"_s), AppButtonVariant::text);
    m_clear->setGlyph(IconGlyph::filterOff);
    m_clear->setOnPressed([this] {
        if (m_controller) {
            runDetached(u"SalesHistoryController.clearFilters"_s, m_controller->clearFilters());
        }
    });
    row->addWidget(m_clear);

    // QComboBox emits activated only for a choice by the user, so the setCurrentIndex() calls in
    // render() do not start another filter task.
    connect(m_status, &QComboBox::activated, this, [this](int index) {
        if (!m_controller) {
            return;
        }
        const QString status = m_status->itemData(index).toString();
        runDetached(u"InvoicesController.setStatusFilter"_s,
            m_controller->invoiceTab.setStatusFilter(
                status.isEmpty() ? std::nullopt : std::optional(status)));
    });
    connect(m_cashier, &QComboBox::activated, this, [this](int index) {
        if (!m_controller) {
            return;
        }
        std::optional<CashierOption> option;
        const QList<CashierOption> options = m_controller->invoiceTab.cashierOptions.value();
        // Row 0 means all cashiers, so row n maps to options[n - 1]: with three options, row 3
        // gives options[2]. The options are read now and not when the box was filled, so the upper
        // bound guards against a list that has become shorter since.
        if (index > 0 && index <= options.size()) {
            option = options[index - 1];
        }
        runDetached(
            u"InvoicesController.setCashierFilter"_s, m_controller->invoiceTab.setCashierFilter(option));
    });

    // The list has to name each property whose change should redraw the bar by itself. The open
    // tab and the current user are here because they bear on which fields are shown, not only on
    // what the fields contain.
    m_watches = onAnyChange(
        {&controller.openTab, &controller.invoiceTab.searchText, &controller.invoiceTab.statusFilter,
            &controller.invoiceTab.customerFilter, &controller.invoiceTab.cashierFilter,
            &controller.invoiceTab.rangeStart, &controller.invoiceTab.rangeEnd,
            &controller.invoiceTab.cashierOptions, &controller.detail.currentUser},
        [this] { scheduleRender(); });
    render();
}

// Creates the name label and the two buttons that render() uses without a null check, so the
// constructor must call this before its first render().
QWidget* SalesFilterBar::customerBox()
{
    auto* box = new QFrame;
    box->setObjectName(u"customerFilterBox"_s);
    box->setFixedWidth(kCustomerWidth);
    box->setFrameShape(QFrame::StyledPanel);
    const AppTheme& theme = activeTheme();
    // The selector names this one frame. QLabel derives from QFrame, so a plain QFrame rule would
    // also draw the border around the name inside.
    box->setStyleSheet(
        u"QFrame#customerFilterBox { border: 1px solid %1; border-radius: 6px; background: %2; }"_s.arg(
            theme.fixed.fieldBorder.name(QColor::HexArgb), theme.fixed.fieldFill.name(QColor::HexArgb)));
    auto* inner = new QHBoxLayout(box);
    inner->setContentsMargins(10, 2, 4, 2);
    inner->setSpacing(2);
    m_customerName = new QLabel;
    m_customerName->setFont(theme.font(13));
    // With the width ignored, a long name does not push the buttons out of the fixed-width box;
    // renderCustomerName() shortens the text to the width the label gets.
    m_customerName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_customerClear = smallIconButton(IconGlyph::close, trKey(u"core.action.clear"_s), 14);
    m_customerSearch = smallIconButton(IconGlyph::search, trKey(u"salesHistory.selectCustomer"_s), 18);
    inner->addWidget(m_customerName, 1);
    inner->addWidget(m_customerClear);
    inner->addWidget(m_customerSearch);
    connect(m_customerClear, &QToolButton::clicked, this, [this] {
        if (m_controller) {
            runDetached(u"InvoicesController.setCustomerFilter"_s,
                m_controller->invoiceTab.setCustomerFilter(std::nullopt));
        }
    });
    connect(m_customerSearch, &QToolButton::clicked, this, [this] { chooseCustomer(); });
    return box;
}

void SalesFilterBar::chooseCustomer()
{
    if (m_controller) {
        runDetached(u"InvoicesController.setCustomerFilter"_s, pickCustomerFilter(m_controller, this));
    }
}

void SalesFilterBar::scheduleRender()
{
    // Property changes go through the debouncer, with a delay of zero, instead of calling render()
    // from inside the notifier.
    m_render.run([this] { render(); });
}

void SalesFilterBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The shortened name depends on the label's width, so it is worked out again after a resize.
    renderCustomerName();
}

void SalesFilterBar::renderCustomerName()
{
    if (!m_controller) {
        return;
    }
    // The full name comes from the controller each time. Shortening the label's present text
    // instead would lose letters for good once the bar had been narrow.
    const std::optional<Customer> customer = m_controller->invoiceTab.customerFilter.value();
    const QString name = customer ? customer->name : trKey(u"salesHistory.allCustomers"_s);
    // The text is fitted to at least 20 pixels, even while the label is narrower or has no width
    // yet.
    const int room = qMax(20, m_customerName->width());
    m_customerName->setText(m_customerName->fontMetrics().elidedText(name, Qt::ElideRight, room));
    // The tooltip carries the unshortened name, and is empty while no customer is chosen.
    m_customerName->setToolTip(customer ? name : QString());
    setStyleRole(m_customerName, customer ? QString() : u"muted"_s);
}

void SalesFilterBar::render()
{
    if (!m_controller) {
        return;
    }
    const SalesHistoryController& c = *m_controller;
    const bool invoices = c.openTab.value() == SalesHistoryTab::invoices;
    m_statusField->setVisible(invoices);
    m_customerField->setVisible(invoices);
    // This field needs two conditions: the invoices tab is open and the signed-in user is not a
    // cashier.
    m_cashierField->setVisible(invoices && !c.invoiceTab.signedInAsCashier());
    m_clear->setVisible(c.invoiceTab.hasFilters());

    {
        // Silences the box's change signals while state is copied into it; the braces end the
        // blocking before the next control is handled.
        const QSignalBlocker blocker(m_status);
        const std::optional<QString> status = c.invoiceTab.statusFilter.value();
        // Row 0 is "all", so "returned" is found at row 3. An unknown code makes findData() return
        // -1, which falls back to row 0.
        const int index = status ? m_status->findData(*status) : 0;
        m_status->setCurrentIndex(index < 0 ? 0 : index);
    }
    {
        const QSignalBlocker blocker(m_cashier);
        // The options may have changed, so the box is refilled from nothing. That drops the
        // selection, which is then found again by user id and not by row, since the rows may have
        // moved.
        m_cashier->clear();
        m_cashier->addItem(trKey(u"salesHistory.allCashiers"_s), QString());
        for (const CashierOption& option : c.invoiceTab.cashierOptions.value()) {
            m_cashier->addItem(option.fullName, option.userId);
        }
        const std::optional<CashierOption> chosen = c.invoiceTab.cashierFilter.value();
        const int index = chosen ? m_cashier->findData(chosen->userId) : 0;
        m_cashier->setCurrentIndex(index < 0 ? 0 : index);
    }
    m_customerClear->setVisible(c.invoiceTab.customerFilter.value().has_value());
    renderCustomerName();
    // Shown and hidden fields change how the row wraps, so the parent layout has to ask for the
    // size again.
    updateGeometry();
}

} // namespace zavod
