/*
 * A dialog that searches customers by text and returns the one clicked, used to set the invoice
 * list's customer filter. Each change of the text starts a search in the state object; its results
 * and searching properties trigger render, which swaps the progress ring, the empty note and the
 * rows. A click stores the customer and accepts the dialog. pickCustomerFilter waits for that,
 * then applies the choice. The barcode scanner is paused from construction until the dialog is
 * done or destroyed.
 */
#include "sales/ui/customer_filter_dialog.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/scanner_pause.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/progress_ring.h"
#include "core/ui/theme.h"
#include "sales/customer_filter_dialog_state.h"
#include "sales/sales_history_controller.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPadding = 24;
constexpr int kContentWidth = CustomerFilterDialog::kMaxWidth - 2 * kPadding;
// What is left of the height for the results under the title and the field.
constexpr int kResultsHeight = CustomerFilterDialog::kMaxHeight - 2 * kPadding - 110;

// One found customer: the name and, when there is one, the phone under it.
class CustomerResultRow final : public QAbstractButton {
public:
    explicit CustomerResultRow(const Customer& customer)
    {
        // The text is not painted, since paintEvent draws only the background and the labels show
        // the data. It still gives the button a name for accessibility tools.
        setText(customer.name);
        setCursor(Qt::PointingHandCursor);
        // Makes the row repaint when the pointer enters or leaves, which the highlight in
        // paintEvent depends on.
        setAttribute(Qt::WA_Hover);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(2);
        auto* name = new QLabel(customer.name);
        name->setFont(activeTheme().font(14, QFont::Medium));
        // Lets presses and hovering reach the row instead of stopping at the label; the phone
        // label needs the same.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(name);
        if (customer.phone && !customer.phone->isEmpty()) {
            auto* phone = new QLabel(*customer.phone);
            phone->setFont(activeTheme().font(12));
            setStyleRole(phone, u"muted"_s);
            phone->setAttribute(Qt::WA_TransparentForMouseEvents);
            column->addWidget(phone);
        }
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!underMouse() && !hasFocus()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(activeTheme().scheme.surfaceContainerHigh);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

// The state and its search function refer to the controller's invoice tab without owning it, so
// the controller has to outlive any search started here.
CustomerFilterDialog::CustomerFilterDialog(SalesHistoryController& controller, QWidget* parent)
    : AppDialog(parent)
    , m_state(new CustomerFilterDialogState(
          controller.invoiceTab,
          [invoices = &controller.invoiceTab](
              QString text) { return invoices->searchCustomers(std::move(text)); },
          this))
{
    auto* title = new QLabel(trKey(u"salesHistory.selectCustomer"_s));
    title->setFont(activeTheme().font(18, QFont::DemiBold));
    content()->addWidget(title);
    content()->addSpacing(16);

    m_search = new QLineEdit;
    m_search->setFixedWidth(kContentWidth);
    m_search->setPlaceholderText(trKey(u"salesHistory.searchByNameOrPhone"_s));
    m_search->addAction(
        glyphIcon(IconGlyph::search, activeTheme().scheme.onSurfaceVariant), QLineEdit::LeadingPosition);
    content()->addWidget(m_search);
    content()->addSpacing(12);

    auto* area = new QWidget;
    // A fixed size keeps the dialog from changing its height when the ring, the note and the list
    // replace each other.
    area->setFixedSize(kContentWidth, kResultsHeight);
    auto* areaColumn = new QVBoxLayout(area);
    areaColumn->setContentsMargins(0, 0, 0, 0);
    m_progress = new ProgressRing(28, 3);
    m_none = new QLabel(trKey(u"salesHistory.noCustomersFound"_s));
    m_none->setAlignment(Qt::AlignCenter);
    setStyleRole(m_none, u"muted"_s);
    m_list = new QWidget;
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(2);
    // The stretch stays the last item and pushes the rows to the top; render inserts before it.
    m_listColumn->addStretch(1);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_list);
    areaColumn->addWidget(m_progress, 0, Qt::AlignCenter);
    areaColumn->addWidget(m_none, 0, Qt::AlignCenter);
    areaColumn->addWidget(m_scroll, 1);
    content()->addWidget(area);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { search(text); });
    m_watches = onAnyChange({&m_state->results, &m_state->searching}, [this] { render(); });
    m_pausedScanner = pauseScanner();
    render();
}

// Covers a dialog deleted without going through done(), which would otherwise leave the scanner
// paused. After done() the token is already cleared.
CustomerFilterDialog::~CustomerFilterDialog()
{
    resumeScanner(m_pausedScanner);
}

void CustomerFilterDialog::showEvent(QShowEvent* event)
{
    AppDialog::showEvent(event);
    // The barrier is asked for after the base class has handled the event, and may be absent.
    // Installing the same filter again on a later show does not double it, as Qt keeps one entry
    // per filter object.
    if (QWidget* barrier = scrim()) {
        barrier->installEventFilter(this);
    }
    // The first show searches with the field's text so the list is not left unfilled; a later show
    // keeps the results it has.
    if (!m_searchedOnce) {
        m_searchedOnce = true;
        search(m_search->text());
    }
    m_search->setFocus();
}

bool CustomerFilterDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrim() && event->type() == QEvent::MouseButtonPress) {
        // Closing deletes the barrier, which is still delivering this press: close right after.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return true;
    }
    return AppDialog::eventFilter(watched, event);
}

// QDialog sends both accept() and reject() through here, so a pick and a cancel alike close the
// state and resume the scanner before the base class ends the dialog.
void CustomerFilterDialog::done(int result)
{
    m_state->close();
    resumeScanner(m_pausedScanner);
    m_pausedScanner.clear();
    AppDialog::done(result);
}

void CustomerFilterDialog::search(const QString& text)
{
    // A signal handler cannot await, so the search runs detached and its outcome arrives through
    // the watched properties.
    runDetached(u"CustomerFilterDialogState.search"_s, m_state->search(text));
}

// Shows exactly one of three things: the ring while searching, the note when nothing was found,
// otherwise the list. The rows are rebuilt on each call, also when only the searching flag
// changed.
void CustomerFilterDialog::render()
{
    const bool searching = m_state->searching.value();
    const QList<Customer> found = m_state->results.value();
    m_progress->setVisible(searching);
    m_none->setVisible(!searching && found.isEmpty());
    m_scroll->setVisible(!searching && !found.isEmpty());
    for (QAbstractButton* row : m_rows) {
        // Deleted later rather than at once, so a row that is still delivering an event is not
        // destroyed under it.
        row->deleteLater();
    }
    m_rows.clear();
    for (const Customer& customer : found) {
        auto* row = new CustomerResultRow(customer);
        // The click keeps its own copy of the customer, so it does not depend on the results list,
        // which a newer search may replace.
        connect(row, &QAbstractButton::clicked, this, [this, customer] { pick(customer); });
        // Goes in just before the stretch: with two rows and the stretch the count is 3, so the
        // new row takes index 2 and the order of the results is kept.
        m_listColumn->insertWidget(m_listColumn->count() - 1, row);
        m_rows.append(row);
    }
}

void CustomerFilterDialog::pick(const Customer& customer)
{
    // Stored before accept(), because the waiting coroutine reads picked() once the dialog has
    // ended.
    m_picked = customer;
    accept();
}

// The controller, the parent and the dialog can each disappear during the wait, so they are held
// through QPointer and the ones used afterwards are checked again.
QCoro::Task<> pickCustomerFilter(QPointer<SalesHistoryController> controller, QPointer<QWidget> parent)
{
    if (!controller) {
        co_return;
    }
    QPointer<CustomerFilterDialog> dialog = new CustomerFilterDialog(*controller, parent);
    const int result = co_await awaitDialog(QPointer<QDialog>(dialog.data()));
    std::optional<Customer> picked;
    if (dialog) {
        // Copied out before the dialog is scheduled for deletion. If the dialog is already gone,
        // picked stays empty and the filter is left unchanged, as on a cancel.
        picked = dialog->picked();
        dialog->deleteLater();
    }
    if (result != QDialog::Accepted || !picked || !controller) {
        co_return;
    }
    co_await controller->invoiceTab.setCustomerFilter(picked);
}

} // namespace zavod
