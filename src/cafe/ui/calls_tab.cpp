/*
 * Paints the call list, finds which button of a call was clicked, and passes the choice on to the
 * board controller. Painting and hit testing take their button rectangles from the same helper, so
 * what is drawn is what reacts. A click goes through the row's callback to the tab, which starts
 * the matching coroutine detached; the results come back through the controller's observable
 * calls, total and page, whose changes render the tab again. The rows hold their own copy of the
 * list and the layout direction, so both must be set before the body is refreshed.
 */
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
#include "customers/ui/customer_history_dialog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// These two colours stay the same in every theme; the colour for dismissed calls is looked up in
// the active theme at each paint.
const QColor kHandled(0x2e, 0x9e, 0x5b);
const QColor kRinging(0xef, 0x8a, 0x17);

// Any status other than handled or dismissed, an unknown one included, gets the ringing colour.
QColor statusColor(const QString& status)
{
    if (status == u"handled"_s) {
        return kHandled;
    }
    if (status == u"dismissed"_s) {
        return activeTheme().scheme.outline;
    }
    return kRinging;
}

// Chips and buttons are sized by this before they are painted, so the font given here must be the
// one later set on the painter, or the label no longer fits its box.
int widthOf(const QFont& font, const QString& text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

// The label also decides the button's width, so the clickable areas shift with the language.
QString buttonLabel(CallLogRow::Action action)
{
    switch (action) {
    case CallLogRow::Action::history:
        return trKey(u"orders.history"_s);
    case CallLogRow::Action::takeaway:
        return trKey(u"orders.newTakeaway"_s);
    case CallLogRow::Action::delivery:
        return trKey(u"orders.newDelivery"_s);
    case CallLogRow::Action::none:
        break;
    }
    return {};
}

} // namespace

CallLogRow::CallLogRow(OnAction onAction)
    : m_onAction(std::move(onAction))
{
}

// `point` is relative to the card. A row outside the list, or a point between the buttons, does
// nothing, and the first button hit ends the search, so one click runs at most one action.
void CallLogRow::clicked(int row, int width, const QPoint& point, const QPoint&)
{
    if (row < 0 || row >= m_calls.size()) {
        return;
    }
    for (const auto& [action, rect] : actionsOf(row, width)) {
        if (rect.contains(point)) {
            m_onAction(m_calls.at(row), action);
            return;
        }
    }
}

QList<std::pair<CallLogRow::Action, QRect>> CallLogRow::actionsOf(int row, int width) const
{
    if (row < 0 || row >= m_calls.size()) {
        return {};
    }
    // The card is placed at the origin with the fixed row height, so these areas match the painted
    // ones only while the painted card has this width and height.
    return buttons(m_calls.at(row), QRect(0, 0, width, kHeight));
}

// `row` must be a valid index, as it is not checked here. `pointer` is relative to the card, while
// `card` and everything drawn are in the painter's coordinates.
void CallLogRow::paintRow(QPainter& painter, const QRect& card, int row, const QPoint& pointer) const
{
    const AppTheme& theme = activeTheme();
    const CallLog& call = m_calls.at(row);
    const QPoint local = pointer;
    CardActionRow::paint(painter, card, QRect(QPoint(0, 0), card.size()).contains(local));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = statusColor(call.status);
    constexpr int kIcon = 40;
    const QRect icon
        = mirrored(card, QRect(card.left() + 14, card.top() + (card.height() - kIcon) / 2, kIcon, kIcon));
    QColor tint = colour;
    tint.setAlphaF(0.16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(icon);
    paintGlyph(painter, QRectF(icon).adjusted(10, 10, -10, -10), IconGlyph::dialpad, colour);

    const QList<std::pair<Action, QRect>> actions = buttons(call, card);
    // The text ends 16 px before the first button. With a card at 0 and the leftmost button
    // starting at 290, the limit is 274; the text starts at 68, which leaves 206 px. The floor of
    // 60 keeps the width positive on a narrow card, where the text may then reach under the
    // buttons.
    const int actionsStart = actions.isEmpty() ? card.right() - 16 : minLeft(actions, card) - 16;
    const int textLeft = card.left() + 14 + kIcon + 14;
    const int textWidth = std::max(60, actionsStart - textLeft);
    // A missing name and one of blanks only both end up empty here and show as the unknown caller.
    const QString name = call.customerName.value_or(QString()).trimmed();
    painter.setFont(theme.font(15, QFont::Bold));
    painter.setPen(theme.scheme.onSurface);
    // Absolute: a right-to-left painter would swap a plain left or right back.
    const int align = int(m_rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    QRect nameBox = mirrored(card, QRect(textLeft, card.top() + 10, textWidth, 22));
    painter.drawText(nameBox, align | Qt::AlignVCenter,
        QFontMetrics(painter.font())
            .elidedText(
                name.isEmpty() ? trKey(u"orders.unknownCaller"_s) : name, Qt::ElideRight, nameBox.width()));
    painter.setFont(theme.font(13));
    painter.setPen(theme.scheme.onSurfaceVariant);
    painter.drawText(mirrored(card, QRect(textLeft, card.top() + 32, textWidth, 18)),
        align | Qt::AlignVCenter, ltrIsolate(formatPhone(call.phone)));

    // The chips: the time, the status in its colour, the device.
    QStringList chips{
        formatDateTime12h(call.createdAt.toLocalTime()), trKey(u"orders.callStatus."_s + call.status)};
    if (call.deviceName && !call.deviceName->isEmpty()) {
        chips << *call.deviceName;
    }
    const QFont chipFont = theme.font(11, QFont::Medium);
    painter.setFont(chipFont);
    int x = textLeft;
    for (qsizetype i = 0; i < chips.size(); ++i) {
        const int w = widthOf(chipFont, chips.at(i)) + 16;
        // The first chip that does not fit ends the row, so the order of the list is the order of
        // importance. With 206 px from 68 the limit is 274: a 120 px time chip ends at 188, a 70
        // px status chip starts at 194 and ends at 264, and a device chip from 270 is left out.
        if (x + w > textLeft + textWidth) {
            break;
        }
        const QRect chip = mirrored(card, QRect(x, card.top() + 54, w, 20));
        // Index 1 is the status chip; a chip inserted before it would take over its colour.
        const QColor ink = i == 1 ? colour : theme.scheme.onSurfaceVariant;
        QColor fill = ink;
        fill.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(chip, 10, 10);
        painter.setPen(ink);
        painter.drawText(chip, Qt::AlignCenter, chips.at(i));
        x += w + 6;
    }

    const QFont buttonFont = theme.font(13, QFont::DemiBold);
    painter.setFont(buttonFont);
    for (const auto& [action, rect] : actions) {
        // The button rectangles are in the painter's coordinates, so the pointer is moved by the
        // card's corner first: with the card at (20, 100), a pointer of (500, 40) is tested as
        // (520, 140).
        const bool hovered = rect.contains(local + card.topLeft());
        const QString label = buttonLabel(action);
        if (action == Action::delivery) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(hovered ? theme.scheme.primary.darker(110) : theme.scheme.primary);
            painter.drawRoundedRect(rect, 10, 10);
            painter.setPen(theme.scheme.onPrimary);
        } else if (action == Action::takeaway) {
            painter.setPen(QPen(theme.scheme.outline, 1));
            painter.setBrush(hovered ? theme.scheme.surfaceContainerHigh : Qt::transparent);
            // A 1 px pen is centred on its path; the half pixel inset keeps the outline inside the
            // button and on whole pixels, so it stays sharp with antialiasing.
            painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
            painter.setPen(theme.scheme.onSurface);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(hovered ? theme.scheme.surfaceContainerHigh : Qt::transparent);
            painter.drawRoundedRect(rect, 10, 10);
            painter.setPen(theme.scheme.primary);
        }
        painter.drawText(rect, Qt::AlignCenter, label);
    }
    painter.restore();
}

// Reflects a rectangle within the card for right-to-left layouts and leaves it alone otherwise. In
// a card from 0 to 599, a button from 486 to 585 moves to 14 to 113. Applying it twice gives the
// first rectangle back, which `minLeft` relies on.
QRect CallLogRow::mirrored(const QRect& card, const QRect& rect) const
{
    if (!m_rtl) {
        return rect;
    }
    return QRect(card.left() + card.right() - rect.right(), rect.top(), rect.width(), rect.height());
}

int CallLogRow::minLeft(const QList<std::pair<Action, QRect>>& actions, const QRect& card) const
{
    // In left-to-right terms: the start of the leftmost button.
    int left = card.right();
    for (const auto& [action, rect] : actions) {
        left = std::min(left, mirrored(card, rect).left());
    }
    return left;
}

// The action buttons at the end side, the emphasised one last; in the card's coordinates.
QList<std::pair<CallLogRow::Action, QRect>> CallLogRow::buttons(const CallLog& call, const QRect& card) const
{
    // Must be the font that `paintRow` sets for the button labels, since the widths are measured
    // with it.
    const QFont font = activeTheme().font(13, QFont::DemiBold);
    QList<Action> order;
    if (call.customerId) {
        order << Action::history;
    }
    order << Action::takeaway << Action::delivery;
    QList<std::pair<Action, QRect>> out;
    int right = card.right() - 14;
    const int top = card.top() + (card.height() - kButtonHeight) / 2;
    // Placed from the end edge backwards, so the last action keeps its place whether or not the
    // history button is there; prepending restores the reading order. In a card from 0 to 599 the
    // first button placed ends at 585; if it is 100 px wide it starts at 486, and the next one
    // ends at 477, 8 px away.
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        const int w = widthOf(font, buttonLabel(order.at(i))) + 28;
        const QRect rect(right - w + 1, top, w, kButtonHeight);
        out.prepend({order.at(i), mirrored(card, rect)});
        right -= w + 8;
    }
    return out;
}

CallsTab::CallsTab(OrdersBoardController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_rows(std::make_unique<CallLogRow>(
          [this](const CallLog& call, CallLogRow::Action action) { act(call, static_cast<int>(action)); }))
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

    // The controller is held by a QPointer and may be gone before the tab, so each handler checks
    // it before starting work.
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
    // These are the three values `render` reads. The notifiers must be kept, because a
    // QPropertyNotifier stops watching when it is destroyed.
    m_watches = onAnyChange(
        {&controller.calls, &controller.callsTotal, &controller.callsPage}, [this] { render(); });
    // Shows what the controller holds already, without waiting for a change.
    render();
}

CallsTab::~CallsTab() = default;

void CallsTab::act(const CallLog& call, int action)
{
    if (!m_controller) {
        return;
    }
    switch (static_cast<CallLogRow::Action>(action)) {
    case CallLogRow::Action::history:
        runDetached(u"CallsTab.openCaller"_s, showHistoryOf(call));
        break;
    case CallLogRow::Action::takeaway:
        runDetached(u"OrdersBoardController.startOrderFromCall"_s,
            m_controller->startOrderFromCall(call, u"takeaway"_s));
        break;
    case CallLogRow::Action::delivery:
        runDetached(u"OrdersBoardController.startOrderFromCall"_s,
            m_controller->startOrderFromCall(call, u"delivery"_s));
        break;
    case CallLogRow::Action::none:
        break;
    }
}

// The call is taken by value because the coroutine can outlive the list entry it came from, which
// a render replaces. The tab may be destroyed during the wait, so `self` is checked before the
// dialog is shown; without a customer nothing opens.
QCoro::Task<> CallsTab::showHistoryOf(CallLog call)
{
    QPointer<CallsTab> self(this);
    const std::optional<Customer> customer = co_await openCaller(std::move(call));
    if (self && customer) {
        co_await showCustomerHistory(*customer, self);
    }
}

QCoro::Task<std::optional<Customer>> CallsTab::openCaller(CallLog call)
{
    if (!m_controller) {
        co_return std::nullopt;
    }
    // No member is touched after this wait, so no check of the tab is needed here.
    co_return co_await m_controller->openCaller(std::move(call));
}

void CallsTab::render()
{
    if (!m_controller) {
        return;
    }
    m_rows->setRightToLeft(layoutDirection() == Qt::RightToLeft);
    m_rows->setCalls(m_controller->calls.value());
    // Comes after the direction and the calls are set, so that the body works from the new rows.
    m_body->refresh();
    m_body->setPage(
        m_controller->callsTotal.value(), m_controller->callsPage.value(), OrdersBoardController::kPageSize);
}

} // namespace zavod
