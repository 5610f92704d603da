/*
 * Shows one customer's past sales a page at a time, drawn from the controller's properties. The
 * constructor builds the fixed parts once and subscribes to the controller; a change passes
 * through a debouncer to a render that replaces the whole list of rows. Page presses and unfolded
 * rows go the other way, as detached controller calls. Which sales are unfolded is remembered by
 * the dialog, since the rows do not outlive a render. A coroutine registers the controller, opens
 * the dialog and clears up after it has closed.
 */
#include "customers/ui/customer_history_dialog.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/page_summary.h"
#include "core/property_watch.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/glyph_badge.h"
#include "core/ui/icons.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "customers/customer_history_controller.h"
#include "customers/ui/customer_sale_row.h"
#include "customers/ui/history_info_line.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    setStyleRole(line, u"divider"_s);
    return line;
}

// At most two lines of `text` in `width` pixels, the second cut with an ellipsis.
QString twoLines(const QString& text, const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    // The text is measured as one unbroken run: with 592 pixels a line, a name up to 1184 wide
    // passes whole, and a longer one is cut to 1184 less two average characters, which leaves some
    // slack for the uneven break where the label wraps.
    if (metrics.horizontalAdvance(text) <= 2 * width) {
        return text;
    }
    return metrics.elidedText(text, Qt::ElideRight, 2 * width - metrics.averageCharWidth() * 2);
}

} // namespace

CustomerHistoryDialog::CustomerHistoryDialog(CustomerHistoryController& controller, QWidget* parent)
    : AppDialog(parent)
    , m_controller(&controller)
{
    const AppTheme& theme = activeTheme();
    const Customer& customer = controller.customer();
    setWindowTitle(trKey(u"customers.history.title"_s));
    setMaximumSize(kMaxWidth, kMaxHeight);
    const int width = kMaxWidth - 48;

    auto* badge = new GlyphBadge(IconGlyph::history, GlyphBadge::Look::tinted, 44, 22);
    m_name = new QLabel;
    m_name->setObjectName(u"historyName"_s);
    const QFont nameFont = theme.font(20, QFont::DemiBold);
    m_name->setFont(nameFont);
    m_name->setWordWrap(true);
    m_name->setText(twoLines(customer.name, nameFont, width - 120));
    m_name->setToolTip(customer.name);
    m_phone = new QLabel;
    m_phone->setFont(theme.font(13));
    setStyleRole(m_phone, u"muted"_s);
    // A missing phone and one made of blanks both end up empty here, and the label is hidden.
    const QString phone = customer.phone.value_or(QString()).trimmed();
    m_phone->setText(ltrIsolate(formatPhone(phone)));
    m_phone->setVisible(!phone.isEmpty());
    auto* identity = new QVBoxLayout;
    identity->setSpacing(2);
    identity->addWidget(m_name);
    identity->addWidget(m_phone);
    m_close = new QToolButton;
    m_close->setAutoRaise(true);
    m_close->setIcon(glyphIcon(IconGlyph::close, theme.scheme.onSurfaceVariant));
    m_close->setIconSize(QSize(20, 20));
    m_close->setToolTip(trKey(u"customers.history.close"_s));
    connect(m_close, &QToolButton::clicked, this, &CustomerHistoryDialog::reject);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(badge, 0, Qt::AlignTop);
    header->addLayout(identity, 1);
    header->addWidget(m_close, 0, Qt::AlignTop);

    m_info = new QVBoxLayout;
    m_info->setSpacing(6);
    const QString address = customer.address.value_or(QString()).trimmed();
    if (!address.isEmpty()) {
        m_info->addWidget(new HistoryInfoLine(IconGlyph::storefront, address));
    }
    const QString notes = customer.notes.value_or(QString()).trimmed();
    if (!notes.isEmpty()) {
        m_info->addWidget(new HistoryInfoLine(IconGlyph::clipboard, notes));
    }

    m_count = new QLabel;
    m_count->setObjectName(u"historyCount"_s);
    m_count->setFont(theme.font(14, QFont::Bold));

    m_scroll = new ScrollPanel;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setMinimumSize(width, 300);
    m_pages = new PaginationBar;
    connect(m_pages, &PaginationBar::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"CustomerHistoryController.loadPage"_s, m_controller->loadPage(page));
        }
    });

    content()->addLayout(header);
    if (!address.isEmpty() || !notes.isEmpty()) {
        content()->addSpacing(12);
        content()->addLayout(m_info);
    } else {
        // A layout that no layout took has no owner.
        delete m_info;
        m_info = nullptr;
    }
    content()->addSpacing(12);
    content()->addWidget(m_count);
    content()->addSpacing(8);
    content()->addWidget(divider());
    content()->addWidget(m_scroll, 1);
    content()->addWidget(m_pages);

    // The notifiers have to be kept in a member: a QPropertyNotifier ends its subscription when it
    // is destroyed.
    m_watches = onAnyChange({&controller.loading, &controller.sales, &controller.total, &controller.page,
                                &controller.itemsBySale},
        [this] { scheduleRender(); });
    render();
}

QStringList CustomerHistoryDialog::infoLines() const
{
    QStringList lines;
    // m_info is null when the customer has neither address nor notes, which gives an empty list.
    for (int i = 0; m_info && i < m_info->count(); ++i) {
        if (auto* line = qobject_cast<HistoryInfoLine*>(m_info->itemAt(i)->widget())) {
            lines << line->text();
        }
    }
    return lines;
}

void CustomerHistoryDialog::showEvent(QShowEvent* event)
{
    AppDialog::showEvent(event);
    // A later show does not double the filter: Qt holds one entry per filter object and only moves
    // it.
    if (QWidget* dimmed = scrim()) {
        dimmed->installEventFilter(this);
    }
}

bool CustomerHistoryDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only a press on the dimmed layer is consumed; other events take the base class's path.
    if (watched == scrim() && event->type() == QEvent::MouseButtonPress) {
        // Closing deletes the dimmed layer, which is still delivering this press.
        QTimer::singleShot(0, this, &CustomerHistoryDialog::reject);
        return true;
    }
    return AppDialog::eventFilter(watched, event);
}

void CustomerHistoryDialog::scheduleRender()
{
    // Redraws after the first come through here, so several property changes in a row cost one
    // rebuild, and a row that causes a change is not deleted inside its own signal.
    m_render.run([this] { render(); });
}

void CustomerHistoryDialog::render()
{
    // The controller can go before the dialog, which is left to a later pass of the event loop for
    // deletion.
    if (!m_controller) {
        return;
    }
    const CustomerHistoryController& controller = *m_controller;
    const int total = controller.total.value();
    m_count->setText(trKey(u"customers.history.count"_s, {{u"n"_s, formatInteger(total)}}));
    const int pageCount
        = summarizePage(total, controller.page.value(), CustomerHistoryController::kPageSize).pageCount;
    m_pages->setState(total, controller.page.value(), CustomerHistoryController::kPageSize);
    m_pages->setVisible(pageCount > 1);

    const int scrolled = m_scroll->verticalScrollBar()->value();
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // setWidget() below deletes the old list with its rows and label, so the pointers to them are
    // dropped here.
    m_rows.clear();
    m_empty = nullptr;
    const QList<Sale> sales = controller.sales.value();
    const QHash<QString, QList<SaleItem>> items = controller.itemsBySale.value();
    if (sales.isEmpty()) {
        m_empty = new QLabel(trKey(
            controller.loading.value() ? u"customers.history.loading"_s : u"customers.history.empty"_s));
        m_empty->setObjectName(u"historyEmpty"_s);
        m_empty->setAlignment(Qt::AlignCenter);
        setStyleRole(m_empty, u"muted"_s);
        column->addStretch(1);
        column->addWidget(m_empty);
        column->addStretch(1);
    } else {
        for (qsizetype i = 0; i < sales.size(); ++i) {
            const Sale& sale = sales[i];
            if (i > 0) {
                column->addWidget(divider());
            }
            // A sale absent from the hash gives the row nullopt, which it draws as a progress
            // ring. A sale present with an empty list gives that list, and the row unfolds to
            // nothing.
            const auto held = items.constFind(sale.id);
            auto* row = new CustomerSaleRow(sale, m_unfolded.contains(sale.id),
                held == items.cend() ? std::nullopt : std::optional<QList<SaleItem>>(*held));
            // The id is copied because the sale refers into a list local to render(). It stays in
            // m_unfolded until the row is folded, so a rebuilt list brings the row back unfolded.
            // Every unfolding asks for the lines, and a later render hands them to a new row.
            connect(row, &CustomerSaleRow::toggled, this, [this, id = sale.id](bool unfolded) {
                if (!unfolded) {
                    m_unfolded.remove(id);
                    return;
                }
                m_unfolded.insert(id);
                if (m_controller) {
                    runDetached(u"CustomerHistoryController.loadItems"_s, m_controller->loadItems(id));
                }
            });
            column->addWidget(row);
            m_rows.push_back(row);
        }
        column->addStretch(1);
    }
    m_scroll->setWidget(list);
    // The scroll bar's range follows the new list only after layout, so setting the value right
    // away could clamp it to a stale range. If the dialog is destroyed first, the timer drops the
    // call.
    QTimer::singleShot(0, this, [this, scrolled] { m_scroll->verticalScrollBar()->setValue(scrolled); });
}

// The customer is taken by value so that the coroutine owns it. The shared controller lives at
// least until the coroutine ends, while the dialog holds only a QPointer to it.
QCoro::Task<> showCustomerHistory(Customer customer, QWidget* parent)
{
    // The id is read first, as the next line moves the customer away.
    const QString tag = CustomerHistoryController::tagFor(customer.id);
    auto controller = std::make_shared<CustomerHistoryController>(std::move(customer));
    services().registerScoped(tag, controller);
    QPointer<QDialog> dialog;
    try {
        controller->open();
        dialog = new CustomerHistoryDialog(*controller, parent ? parent : QApplication::activeWindow());
        // Not window-modal: the dimmed window behind takes the press that closes the dialog,
        // which a modal dialog would never see.
        dialog->setWindowModality(Qt::NonModal);
        dialog->show();
    } catch (...) {
        // The dialog is still null if open() or the constructor threw, and deleting null does
        // nothing. The scope goes too, or the tag would stay registered after a failed start.
        delete dialog.data();
        services().removeScope(tag);
        throw;
    }
    co_await detail::DialogResultAwaiter(dialog.data());
    // The dialog may have been destroyed along with its parent during the wait, which clears the
    // QPointer.
    if (dialog) {
        dialog->deleteLater();
    }
    services().removeScope(tag);
}

} // namespace zavod
