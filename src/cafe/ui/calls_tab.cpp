#include "cafe/ui/calls_tab.h"

#include "cafe/orders_board_controller.h"
#include "cafe/ui/order_list_card.h"
#include "cafe/ui/orders_tab_list.h"
#include "core/async.h"
#include "core/formatting.h"
#include "core/page_summary.h"
#include "core/property_watch.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/icons.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

// One line per call: the caller's name (or that the caller is unknown), the number, the time and
// what became of the call.
class CallRows final : public OrdersTabRows {
public:
    static constexpr int kHeight = 72;

    void setCalls(QList<CallLog> calls) { m_calls = std::move(calls); }
    void setRightToLeft(bool rightToLeft) { m_rtl = rightToLeft; }

    int rowCount() const override { return int(m_calls.size()); }
    int rowHeight(int, int) const override { return kHeight; }
    void clicked(int, int, const QPoint&, const QPoint&) override { }

    void paintRow(QPainter& painter, const QRect& card, int row, const QPoint& pointer) const override
    {
        const AppTheme& theme = activeTheme();
        const CallLog& call = m_calls.at(row);
        CardActionRow::paint(painter, card, QRect(QPoint(0, 0), card.size()).contains(pointer));
        const int size = CardLeadingIcon::kSize;
        const int iconX = m_rtl ? card.right() - 12 - size + 1 : card.left() + 12;
        CardLeadingIcon::paint(painter, QRect(iconX, card.top() + (card.height() - size) / 2, size, size),
            IconGlyph::dialpad, theme.scheme.primary);
        const int start = m_rtl ? card.left() + 16 : iconX + size + 14;
        const int end = m_rtl ? iconX - 14 : card.right() - 16;
        const QRect text(start, card.top() + 12, end - start, card.height() - 24);
        const int align = m_rtl ? Qt::AlignRight : Qt::AlignLeft;
        const int opposite = m_rtl ? Qt::AlignLeft : Qt::AlignRight;
        painter.save();
        painter.setFont(theme.font(15, QFont::Bold));
        painter.setPen(theme.scheme.onSurface);
        painter.drawText(text, align | Qt::AlignTop,
            call.customerName.value_or(QString()).trimmed().isEmpty() ? trKey(u"orders.unknownCaller"_s)
                                                                      : *call.customerName);
        painter.setFont(theme.font(13));
        painter.setPen(theme.scheme.onSurfaceVariant);
        painter.drawText(text, align | Qt::AlignBottom, ltrIsolate(formatPhone(call.phone)));
        painter.drawText(text, opposite | Qt::AlignTop, formatDateTime12h(call.createdAt.toLocalTime()));
        painter.drawText(text, opposite | Qt::AlignBottom, trKey(u"orders.callStatus."_s + call.status));
        painter.restore();
    }

private:
    QList<CallLog> m_calls;
    bool m_rtl = false;
};

CallsTab::CallsTab(OrdersBoardController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_rows(std::make_unique<CallRows>())
{
    m_search = new SearchField;
    m_search->setObjectName(u"callsSearch"_s);
    m_search->setHint(trKey(u"orders.searchCallsHint"_s));
    m_search->setFixedWidth(kSearchWidth);
    m_search->setText(controller.callsSearch.value());
    auto* filters = new QHBoxLayout;
    filters->setContentsMargins(20, 16, 20, 12);
    filters->addWidget(m_search);
    filters->addStretch(1);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);

    m_list = new OrdersTabList(m_rows.get());
    m_empty = new EmptyStateView(IconGlyph::dialpad, trKey(u"orders.noCalls"_s));
    m_empty->setMessage(trKey(u"orders.noCallsHint"_s));
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    m_pagination = new PaginationBar;
    m_pagination->setVisible(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(filters);
    column->addWidget(divider);
    column->addWidget(m_stack, 1);
    column->addWidget(m_pagination);

    connect(m_search, &SearchField::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"OrdersBoardController.setCallSearch"_s, m_controller->setCallSearch(text));
        }
    });
    connect(m_pagination, &PaginationBar::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"OrdersBoardController.loadCallsPage"_s, m_controller->loadCallsPage(page));
        }
    });
    m_watches = onAnyChange(
        {&controller.calls, &controller.callsTotal, &controller.callsPage}, [this] { render(); });
    render();
}

CallsTab::~CallsTab() = default;

bool CallsTab::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

void CallsTab::render()
{
    if (!m_controller) {
        return;
    }
    m_rows->setRightToLeft(layoutDirection() == Qt::RightToLeft);
    m_rows->setCalls(m_controller->calls.value());
    m_list->reset();
    m_stack->setCurrentWidget(m_rows->rowCount() == 0 ? static_cast<QWidget*>(m_empty) : m_list);
    const int total = m_controller->callsTotal.value();
    const int page = m_controller->callsPage.value();
    m_pagination->setState(total, page, OrdersBoardController::kPageSize);
    m_pagination->setVisible(summarizePage(total, page, OrdersBoardController::kPageSize).pageCount > 1);
}

} // namespace zavod
