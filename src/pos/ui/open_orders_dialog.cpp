#include "pos/ui/open_orders_dialog.h"

#include "cafe/ui/status_badges.h"
#include "core/async.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/order_status_badge.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"
#include "pos/ui/cafe_list_dialog_parts.h"
#include "pos/ui/outside_click_closer.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kInnerSpace = 20;
constexpr int kHeaderRoom = 64;

// One line in its own direction, cut with an ellipsis, on the screen's leading side.
AutoDirectionText* rowLine(const QString& text, const QFont& font)
{
    auto* line = new AutoDirectionText(text);
    line->setFont(font);
    line->setMaxLines(1);
    line->setElide(true);
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return line;
}

} // namespace

OpenOrdersDialog::OpenOrdersDialog(PosController& controller, QWidget* parent, AskUnsavedCart askUnsaved)
    : AppDialog(parent)
    , m_controller(&controller)
    , m_askUnsaved(askUnsaved ? std::move(askUnsaved) : CafeDialogs::unsavedCartDialog())
{
    setObjectName(u"openOrdersDialog"_s);
    new OutsideClickCloser(this);
    content()->setContentsMargins(kInnerSpace, kInnerSpace, kInnerSpace, kInnerSpace);
    const QSize room = dialogRoomOver(parent, QSize(kMaxWidth, kMaxHeight));
    auto* frame = new QWidget;
    frame->setFixedWidth(room.width() - 2 * kInnerSpace);
    content()->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(buildHeader());

    m_empty = new QLabel(trKey(u"pos.cafe.noOpenOrders"_s));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(activeTheme().font(14, QFont::Normal));
    m_empty->setMinimumHeight(96);
    setStyleRole(m_empty, u"muted"_s);
    column->addWidget(m_empty);

    auto* listHost = new QWidget;
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    auto* scroll = new ScrollPanel(listHost);
    m_scroll = scroll;
    scroll->setObjectName(u"openOrdersScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(room.height() - 2 * kInnerSpace - kHeaderRoom);
    scroll->setStyleSheet(
        u"#openOrdersScroll, #openOrdersScroll > QWidget > QWidget { background: transparent; }"_s);
    column->addWidget(scroll);

    m_openWatch = controller.openOrders.addNotifier([this] { rebuild(); });
    rebuild();
}

OpenOrdersDialog::~OpenOrdersDialog() = default;

QWidget* OpenOrdersDialog::buildHeader()
{
    const CafeListDialogHeader header = cafeListDialogHeader(
        IconGlyph::receipt, trKey(u"pos.cafe.openOrdersTitle"_s), [this] { reject(); });
    m_cancel = header.cancel;
    m_cancel->setObjectName(u"openOrdersCancel"_s);
    return header.row;
}

QString OpenOrdersDialog::titleOf(const Order& order)
{
    QStringList details;
    const QString name = order.customerName.value_or(QString()).trimmed();
    const QString phone = order.customerPhone.value_or(QString()).trimmed();
    if (!name.isEmpty()) {
        details << name;
    }
    if (!phone.isEmpty()) {
        details << ltrIsolate(formatPhone(phone));
    }
    const QString number = shortOrderNumber(order.orderNo);
    return details.isEmpty() ? number : number + u"  \u00B7  "_s + details.join(u" \u00B7 "_s);
}

QString OpenOrdersDialog::subtitleOf(const Order& order)
{
    const QString opened = formatTime12h(order.openedAt.toLocalTime());
    const QString address = order.deliveryAddress.value_or(QString()).trimmed();
    return address.isEmpty() ? opened : opened + u" \u00B7 "_s + address;
}

OpenOrdersDialog::Row OpenOrdersDialog::buildRow(const Order& order)
{
    const AppTheme& theme = activeTheme();
    Row shown;
    shown.order = order;
    auto* widget = new QWidget;
    widget->setObjectName(u"openOrderRow"_s);
    widget->setCursor(Qt::PointingHandCursor);
    widget->installEventFilter(this);
    shown.widget = widget;
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(12);
    row->addWidget(new OrderTypeChip(order.orderType), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    shown.title = rowLine(titleOf(order), theme.font(14, QFont::DemiBold));
    shown.subtitle = rowLine(subtitleOf(order), theme.font(12, QFont::Normal));
    shown.subtitle->setColor(theme.scheme.onSurfaceVariant);
    texts->addWidget(shown.title);
    texts->addWidget(shown.subtitle);
    row->addLayout(texts, 1);

    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(4);
    shown.total = new QLabel(formatMoney(order.total));
    shown.total->setFont(theme.font(14, QFont::Bold));
    shown.total->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    trailing->addWidget(shown.total, 0, Qt::AlignTrailing);
    trailing->addWidget(orderStatusBadge(order.status, true), 0, Qt::AlignTrailing);
    row->addLayout(trailing);

    return shown;
}

void OpenOrdersDialog::rebuild()
{
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
    m_rows.clear();
    const QList<Order> open = m_controller ? m_controller->openOrders.value() : QList<Order>();
    m_empty->setVisible(open.isEmpty());
    m_scroll->setVisible(!open.isEmpty());
    for (qsizetype i = 0; i < open.size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame;
            divider->setFixedHeight(1);
            setStyleRole(divider, u"divider"_s);
            m_list->addWidget(divider);
        }
        Row shown = buildRow(open.at(i));
        m_list->addWidget(shown.widget);
        m_rows.append(shown);
    }
    m_list->addStretch(1);
    if (isVisible()) {
        adjustSize();
        centerOverWindow();
    }
}

bool OpenOrdersDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        for (const Row& shown : std::as_const(m_rows)) {
            if (shown.widget == watched && mouse->button() == Qt::LeftButton) {
                runDetached(u"OpenOrdersDialog.resumeOrder"_s, resumeOrder(shown.order));
                return true;
            }
        }
    }
    return AppDialog::eventFilter(watched, event);
}

QString OpenOrdersDialog::rowTitle(int index) const
{
    return titleOf(m_rows.at(index).order);
}

QString OpenOrdersDialog::rowSubtitle(int index) const
{
    return subtitleOf(m_rows.at(index).order);
}

QString OpenOrdersDialog::rowTotal(int index) const
{
    return m_rows.at(index).total->text();
}

QCoro::Task<> OpenOrdersDialog::resumeOrder(Order order)
{
    if (!m_controller || m_resuming) {
        co_return;
    }
    m_resuming = true;
    QPointer<OpenOrdersDialog> self(this);
    const QPointer<PosController> till = m_controller;
    co_await till->resumeOrder(order.id, m_askUnsaved, [self] {
        if (self && self->isVisible()) {
            self->accept();
        }
    });
    if (stillAlive(self)) {
        m_resuming = false;
    }
}

QCoro::Task<> openOpenOrdersDialog(PosController& controller, QWidget* parent)
{
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    const QPointer<OpenOrdersDialog> dialog = new OpenOrdersDialog(controller, parent);
    co_await awaitDialog(dialog.get());
    if (dialog) {
        dialog->deleteLater();
    }
}

} // namespace zavod
