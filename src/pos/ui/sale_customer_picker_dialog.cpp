/*
 * Lets the cashier search for a customer, or take none, and hands the choice to the till. Typed
 * text goes to CustomerPickerState, which searches through the controller; changes of its results,
 * loading flag and query lead to refresh(), which rebuilds the rows and picks the page to show. A
 * tapped row, the walk-in button and Enter end in choose(), which stores the result before it
 * accepts. pickCustomerForSale() waits for the dialog to close and then passes a choice to the
 * controller, if that still exists.
 */
#include "pos/ui/sale_customer_picker_dialog.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/icons.h"
#include "core/ui/outside_click_closer.h"
#include "core/ui/progress_ring.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"
#include "core/ui/tooltip_icon_button.h"
#include "pos/pos_controller.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kInnerSpace = 16;
constexpr int kAvatar = 32;
// Page indexes of `m_results`. The constructor must insert the pages in this order, as refresh()
// switches by these numbers.
constexpr int kProgressPage = 0;
constexpr int kListPage = 1;
constexpr int kMessagePage = 2;

// One result: tapping it anywhere chooses its customer.
class ResultRow : public QFrame {
public:
    explicit ResultRow(std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setObjectName(u"customerResultRow"_s);
        // `current` is the dynamic property set by setCurrentRow(), so the keyboard's row looks
        // like a hovered one. Selecting by object name keeps the background off the labels inside.
        setStyleSheet(u"#customerResultRow:hover, #customerResultRow[current=\"true\"] { background: %1; "
                      u"border-radius: 8px; }"_s.arg(cssColor(activeTheme().scheme.surfaceContainerHigh)));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Dragging off the row before the release chooses nothing. The queued call belongs to this
        // row and is dropped if the row is destroyed first.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // The dialog closes from here: not while this row still handles the event.
            QMetaObject::invokeMethod(this, m_onTap, Qt::QueuedConnection);
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

QLabel* avatarOf(const Customer& customer)
{
    const AppTheme& theme = activeTheme();
    auto* avatar = new QLabel(CustomerPickerState::initialOf(customer));
    avatar->setFixedSize(kAvatar, kAvatar);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFont(theme.font(14, QFont::DemiBold));
    // The radius is half the side, 16 of 32 pixels, which turns the square into a circle.
    avatar->setStyleSheet(
        u"background: %1; color: %2; border-radius: %3px;"_s
            .arg(cssColor(theme.scheme.primaryContainer), cssColor(theme.scheme.onPrimaryContainer))
            .arg(kAvatar / 2));
    return avatar;
}

// A coroutine outlives the call that starts it, so both parameters are taken by value and live in
// its frame. A search started after the controller is gone finds nobody.
QCoro::Task<QList<Customer>> searchThrough(QPointer<PosController> till, QString text)
{
    if (!till) {
        co_return QList<Customer>();
    }
    co_return co_await till->searchCustomers(std::move(text));
}

} // namespace

SaleCustomerPickerDialog::SaleCustomerPickerDialog(PosController& controller, QWidget* parent)
    : AppDialog(parent)
{
    QPointer<PosController> till(&controller);
    // Created before the search field and the watches, whose handlers use it. The lambda is no
    // coroutine itself: it just starts one, so its capture need not last through the search.
    m_state = std::make_unique<CustomerPickerState>(
        [till](QString text) { return searchThrough(till, std::move(text)); });
    new OutsideClickCloser(this);
    content()->setContentsMargins(kInnerSpace, kInnerSpace, kInnerSpace, kInnerSpace);
    auto* frame = new QWidget;
    // The maximum size less the 16 pixel margin on both sides, 32 each way. Being fixed, it keeps
    // the dialog from changing size as results come and go.
    frame->setFixedSize(kMaxWidth - 2 * kInnerSpace, kMaxHeight - 2 * kInnerSpace);
    content()->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addSpacing(12);

    m_search = new SearchField;
    m_search->setHint(trKey(u"pos.searchCustomerHint"_s));
    m_search->setFont(activeTheme().font(14, QFont::Normal));
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_state->edit(text); });
    // The arrows move through the results and Enter takes one, without leaving the search.
    m_search->installEventFilter(this);
    column->addWidget(m_search);
    column->addSpacing(8);

    m_walkIn = new AppButton(trKey(u"pos.walkInNoAccount"_s), AppButtonVariant::secondary);
    m_walkIn->setGlyph(IconGlyph::person);
    m_walkIn->setExpand(true);
    m_walkIn->setOnPressed([this] { choose(std::nullopt); });
    column->addWidget(m_walkIn);
    column->addSpacing(12);

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);
    column->addWidget(divider);

    m_results = new QStackedWidget;
    auto* progressPage = new QWidget;
    auto* progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addWidget(new ProgressRing(28, 3), 0, Qt::AlignCenter);
    m_results->insertWidget(kProgressPage, progressPage);

    m_listHost = new QWidget;
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(0, 4, 0, 0);
    m_list->setSpacing(0);
    auto* scroll = new ScrollPanel(m_listHost);
    scroll->setObjectName(u"customerResultsScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(
        u"#customerResultsScroll, #customerResultsScroll > QWidget > QWidget { background: transparent; }"_s);
    m_results->insertWidget(kListPage, scroll);

    m_message = new QLabel;
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setFont(activeTheme().font(14, QFont::Normal));
    setStyleRole(m_message, u"muted"_s);
    m_results->insertWidget(kMessagePage, m_message);
    column->addWidget(m_results, 1);

    // The handles are kept in members because a notification ends when its handle is destroyed.
    m_resultsWatch = m_state->results.addNotifier([this] { refresh(); });
    m_loadingWatch = m_state->loading.addNotifier([this] { refresh(); });
    m_queryWatch = m_state->query.addNotifier([this] { refresh(); });
    // A notifier runs on later changes only, so the first state is shown by hand.
    refresh();
    // Searches for the empty text right away, so the dialog does not wait for typing. A
    // constructor cannot await, hence the detached run; the watches are already in place to show
    // what it finds.
    runDetached(u"SaleCustomerPickerDialog.search"_s, m_state->search(QString()));
}

SaleCustomerPickerDialog::~SaleCustomerPickerDialog() = default;

QWidget* SaleCustomerPickerDialog::buildHeader()
{
    const AppTheme& theme = activeTheme();
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(glyphIcon(IconGlyph::person, theme.scheme.primary).pixmap(24, 24));
    row->addWidget(icon);
    auto* title = new QLabel(trKey(u"pos.attachCustomer"_s));
    title->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    row->addWidget(title, 1);
    m_close = new TooltipIconButton(IconGlyph::close, trKey(u"pos.close"_s));
    m_close->setAction([this] { reject(); });
    row->addWidget(m_close);
    return header;
}

// Also appends the row to `m_rows`. refresh() calls this in the order of the results, so an index
// into `m_rows` is an index into the results too, which Enter in eventFilter() relies on.
QWidget* SaleCustomerPickerDialog::buildRow(const Customer& customer)
{
    const AppTheme& theme = activeTheme();
    // The row keeps its own copy of the customer, so a tap does not depend on the results list
    // staying the same.
    auto* frame = new ResultRow([this, customer] { choose(customer); });
    auto* line = new QHBoxLayout(frame);
    line->setContentsMargins(8, 10, 8, 10);
    line->setSpacing(12);
    line->addWidget(avatarOf(customer), 0, Qt::AlignVCenter);

    Row shown;
    shown.frame = frame;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    shown.title = new QLabel(customer.name);
    // Names are data: with the label's automatic format, one that looks like markup would be
    // rendered as such.
    shown.title->setTextFormat(Qt::PlainText);
    shown.title->setFont(theme.font(14, QFont::DemiBold));
    texts->addWidget(shown.title);
    shown.subtitle = new QLabel(CustomerPickerState::subtitleOf(customer));
    shown.subtitle->setTextFormat(Qt::PlainText);
    shown.subtitle->setFont(theme.font(12, QFont::Normal));
    setStyleRole(shown.subtitle, u"muted"_s);
    shown.subtitle->setVisible(!shown.subtitle->text().isEmpty());
    texts->addWidget(shown.subtitle);
    line->addLayout(texts, 1);

    if (const std::optional<QString> credit = CustomerPickerState::creditTextOf(customer)) {
        shown.credit = new QLabel(*credit);
        // 11.5 px, as near as a pixel font size gets.
        // 11.5 px in the design; fonts take whole pixels.
        shown.credit->setFont(theme.font(11, QFont::Medium));
        shown.credit->setStyleSheet(u"color: %1;"_s.arg(cssColor(theme.scheme.primary)));
        line->addWidget(shown.credit, 0, Qt::AlignVCenter);
    }
    m_rows.append(shown);
    return frame;
}

// Rebuilds the rows from scratch on each change of the state, so a row chosen with the arrows
// falls back to the first.
void SaleCustomerPickerDialog::refresh()
{
    const QList<Customer> found = m_state->results.value();
    // takeAt() hands the item over, so it is deleted here; its widget is separate and goes later,
    // as a row may still be handling an event. The stretch at the end has no widget.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
    // Must come before the loop, since buildRow() appends; the old entries point to frames about
    // to be deleted.
    m_rows.clear();
    for (qsizetype i = 0; i < found.size(); ++i) {
        // Dividers go between rows only: three customers make five widgets. Positions in the
        // layout therefore differ from row numbers.
        if (i > 0) {
            auto* divider = new QFrame;
            divider->setFixedHeight(1);
            setStyleRole(divider, u"divider"_s);
            m_list->addWidget(divider);
        }
        m_list->addWidget(buildRow(found.at(i)));
    }
    m_list->addStretch(1);
    // The old index belonged to the removed rows, so it is dropped before a new row is marked.
    m_current.reset();
    // The first result is marked from the start, so Enter can take it without an arrow key.
    setCurrentRow(m_rows.isEmpty() ? std::nullopt : std::optional(0));
    m_message->setText(m_state->messageText());
    switch (m_state->view()) {
    case CustomerPickerState::View::progress:
        m_results->setCurrentIndex(kProgressPage);
        break;
    case CustomerPickerState::View::list:
        m_results->setCurrentIndex(kListPage);
        break;
    case CustomerPickerState::View::message:
        m_results->setCurrentIndex(kMessagePage);
        break;
    }
}

QString SaleCustomerPickerDialog::rowTitle(int row) const
{
    // The row must be from 0 to the number of rows less one; at() does not handle others.
    return m_rows.at(row).title->text();
}

QString SaleCustomerPickerDialog::rowSubtitle(int row) const
{
    return m_rows.at(row).subtitle->text();
}

QString SaleCustomerPickerDialog::rowCredit(int row) const
{
    const QLabel* credit = m_rows.at(row).credit;
    return credit ? credit->text() : QString();
}

QString SaleCustomerPickerDialog::messageText() const
{
    // The label keeps its text while another page is shown, so the page decides whether there is a
    // message.
    return m_results->currentIndex() == kMessagePage ? m_message->text() : QString();
}

bool SaleCustomerPickerDialog::showsProgress() const
{
    return m_results->currentIndex() == kProgressPage;
}

// Moves the mark and scrolls it into view. A given row must exist, since the scrolling reads it
// unchecked; callers clamp it first.
void SaleCustomerPickerDialog::setCurrentRow(std::optional<int> row)
{
    const auto mark = [this](std::optional<int> at, bool current) {
        if (at && *at < m_rows.size()) {
            QWidget* frame = m_rows.at(*at).frame;
            frame->setProperty("current", current);
            // A style sheet does not follow a changed dynamic property by itself; polishing the
            // frame again applies the rule for `current`.
            frame->style()->unpolish(frame);
            frame->style()->polish(frame);
        }
    };
    // The old row is unmarked before its index is overwritten.
    mark(m_current, false);
    m_current = row;
    mark(m_current, true);
    if (m_current) {
        if (auto* scroll = qobject_cast<ScrollPanel*>(m_results->widget(kListPage))) {
            scroll->ensureWidgetVisible(m_rows.at(*m_current).frame);
        }
    }
}

bool SaleCustomerPickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_search || event->type() != QEvent::KeyPress) {
        return AppDialog::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const int rows = int(m_rows.size());
    switch (key->key()) {
    case Qt::Key_Down:
        if (rows > 0) {
            // Stops at the ends instead of wrapping: with three rows, Down on row 2 gives min(3,
            // 2) = 2, and Up on row 0 gives max(-1, 0) = 0.
            setCurrentRow(m_current ? std::min(*m_current + 1, rows - 1) : 0);
        }
        return true;
    case Qt::Key_Up:
        if (rows > 0) {
            setCurrentRow(m_current ? std::max(*m_current - 1, 0) : 0);
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Only rows of the text as typed: a search still on its way would change them.
        const QList<Customer> shown = m_state->results.value();
        // Auto-repeat is refused so that an Enter still held from before the dialog opened does
        // not choose a customer.
        if (m_current && !m_state->isSearchPending() && !m_state->loading.value() && *m_current < shown.size()
            && !key->isAutoRepeat()) {
            // The lambda below copies the customer despite this reference, so the queued call does
            // not need `shown`. Queuing lets the key event finish before the dialog closes.
            const Customer& chosen = shown.at(*m_current);
            QMetaObject::invokeMethod(
                this, [this, chosen] { choose(chosen); }, Qt::QueuedConnection);
        }
        // Enter is consumed even when nothing was chosen, so that it does not go on to a default
        // button of the dialog.
        return true;
    }
    default:
        return AppDialog::eventFilter(watched, event);
    }
}

// No customer is a choice too: the result is then set but holds an empty customer, unlike a
// dismissal, which sets no result.
void SaleCustomerPickerDialog::choose(std::optional<Customer> customer)
{
    m_result = CustomerPickResult{std::move(customer)};
    accept();
}

void SaleCustomerPickerDialog::done(int result)
{
    // accept() and reject() both pass through done(), so a running search is called off however
    // the dialog closes.
    m_state->cancel();
    AppDialog::done(result);
}

void SaleCustomerPickerDialog::showEvent(QShowEvent* event)
{
    AppDialog::showEvent(event);
    // Queued until showing is over, so that the dialog's own choice of a first focus widget does
    // not replace the search field.
    QMetaObject::invokeMethod(
        this, [this] { m_search->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

QCoro::Task<> pickCustomerForSale(PosController& controller, QWidget* parent)
{
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    // The controller may be destroyed while the dialog is open, so the reference is not used after
    // the wait.
    const QPointer<PosController> till(&controller);
    const QPointer<SaleCustomerPickerDialog> dialog = new SaleCustomerPickerDialog(controller, parent);
    // The dialog's return code is ignored: the stored result alone tells a choice from a
    // dismissal.
    const std::optional<CustomerPickResult> result
        = co_await runDialog(dialog, [](SaleCustomerPickerDialog& shown, int) { return shown.result(); });
    // A dismissal leaves the sale's customer as it was, while the walk-in choice passes an empty
    // customer on.
    if (result && till) {
        till->selectCustomer(result->customer);
    }
}

} // namespace zavod
