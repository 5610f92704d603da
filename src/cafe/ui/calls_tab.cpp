#include "cafe/ui/calls_tab.h"

#include "cafe/orders_board_controller.h"
#include "cafe/ui/order_list_card.h"
#include "cafe/ui/orders_tab_list.h"
#include "core/async.h"
#include "core/formatting.h"
#include "core/property_watch.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/icons.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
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
    auto* filters = new QWidget;
    auto* row = new QHBoxLayout(filters);
    row->setContentsMargins(20, 16, 20, 12);
    row->addWidget(m_search);
    row->addStretch(1);
    auto* empty = new EmptyStateView(IconGlyph::dialpad, trKey(u"orders.noCalls"_s));
    empty->setMessage(trKey(u"orders.noCallsHint"_s));
    m_body = new OrdersTabBody(filters, m_rows.get(), empty, true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body);

    connect(m_search, &SearchField::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"OrdersBoardController.setCallSearch"_s, m_controller->setCallSearch(text));
        }
    });
    connect(m_body->pagination(), &PaginationBar::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"OrdersBoardController.loadCallsPage"_s, m_controller->loadCallsPage(page));
        }
    });
    m_watches = onAnyChange(
        {&controller.calls, &controller.callsTotal, &controller.callsPage}, [this] { render(); });
    render();
}

CallsTab::~CallsTab() = default;

void CallsTab::render()
{
    if (!m_controller) {
        return;
    }
    m_rows->setRightToLeft(layoutDirection() == Qt::RightToLeft);
    m_rows->setCalls(m_controller->calls.value());
    m_body->refresh();
    m_body->setPage(
        m_controller->callsTotal.value(), m_controller->callsPage.value(), OrdersBoardController::kPageSize);
}

} // namespace zavod
