/*
 * Shows the customer or delivery details of a café order and opens their editor on a click. The
 * constructor builds everything from the values it is given, and nothing here updates them later,
 * so changed details need a new field. An order adds a head line with its number, status and
 * actions menu; below it stands either a button for adding details or a card with the filled ones.
 * Button and card both lead to openDetails(), which starts the controller's edit as a detached
 * task.
 */
#include "pos/ui/customer_details_field.h"

#include "cafe/delivery_details.h"
#include "cafe/order.h"
#include "cafe/ui/status_badges.h"
#include "core/async.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/glyph_view.h"
#include "core/ui/order_status_badge.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"
#include "pos/ui/cafe_detail_line.h"
#include "pos/ui/header_outline_button.h"
#include "pos/ui/order_actions_menu.h"
#include "pos/ui/till_look.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kDelivery = u"delivery"_s;

QString trimmedOf(const std::optional<QString>& text)
{
    // A missing text and one of spaces only both come out empty, so the callers need a single
    // isEmpty() check to leave out the line.
    return text.value_or(QString()).trimmed();
}

// One line of the card, named for tests.
QWidget* cardLine(IconGlyph glyph, const QString& text, int maxLines, const QString& name)
{
    auto* line = new CafeDetailLine(glyph, text, maxLines);
    line->setObjectName(name);
    // The label's name comes from the line's: "detailsPhone" holds "detailsPhoneText".
    line->label()->setObjectName(name + u"Text"_s);
    return line;
}

// The dialog saves the details itself; whether it did is not the field's concern.
QCoro::Task<> editDetails(QPointer<PosController> controller)
{
    // The pointer is taken by value, so the coroutine has its own guarded copy and does not rely
    // on the field that started it.
    if (controller) {
        co_await controller->editDeliveryDetails(false);
    }
}

} // namespace

// Only a delivery can lack a phone here: for another order type m_phoneMissing stays false even
// without a number, and neither the warning nor the error border appears.
CustomerDetailsField::CustomerDetailsField(PosController& controller, const QString& orderType,
    const DeliveryDetails& details, const std::optional<Order>& order, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_phoneMissing(orderType == kDelivery && !details.hasPhone())
{
    setObjectName(u"customerDetailsField"_s);
    const AppTheme& theme = activeTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // Without an order there is no number, status or menu to show, and the field starts with the
    // details.
    if (order) {
        auto* number = new QLabel(shortOrderNumber(order->orderNo));
        number->setObjectName(u"orderNumber"_s);
        number->setFont(till::font(14, QFont::Bold));
        OrderStatusBadge* status = orderStatusBadge(order->status, true);
        status->setObjectName(u"orderStatusBadge"_s);
        m_menu = new OrderActionsMenu(controller, *order);
        auto* head = new QHBoxLayout;
        head->setContentsMargins(0, 0, 0, 0);
        head->setSpacing(6);
        head->addWidget(number);
        head->addWidget(status);
        head->addStretch(1);
        head->addWidget(m_menu);
        column->addLayout(head);
    }

    if (details.isEmpty()) {
        const bool delivery = orderType == kDelivery;
        auto* button = new HeaderOutlineButton(delivery ? IconGlyph::truck : IconGlyph::person,
            trKey(delivery ? u"pos.cafe.addDeliveryDetails"_s : u"pos.cafe.addCustomerDetails"_s), 40);
        button->setObjectName(u"addDetailsButton"_s);
        // A delivery still without a phone number gets the delivery type's colour as its border,
        // so the button stands out from the plain one of other orders.
        button->setBorderColor(m_phoneMissing ? orderTypeColor(kDelivery) : theme.fixed.fieldBorder);
        connect(button, &QAbstractButton::clicked, this, [this] { openDetails(); });
        m_add = button;
        column->addWidget(button);
        // Ends the constructor before the card is made: a field has either the button or the card.
        return;
    }

    m_card = new QFrame;
    m_card->setObjectName(u"detailsCard"_s);
    m_card->setCursor(Qt::PointingHandCursor);
    m_card->setProperty("phoneMissing", m_phoneMissing);
    // The selector names the card because a bare border rule would also reach the labels inside
    // it. A missing phone gives a 1.5 px border in the error colour, otherwise it is 1 px in the
    // outline colour.
    m_card->setStyleSheet(
        u"#detailsCard { border: %1px solid %2; border-radius: 10px; }"_s.arg(m_phoneMissing ? 1.5 : 1.0)
            .arg(cssColor(m_phoneMissing ? theme.scheme.error : theme.scheme.outlineVariant)));
    // A plain QFrame has no clicked signal, so the card's clicks are picked up in eventFilter().
    m_card->installEventFilter(this);
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    // From here each text gets a line only if something is left after trimming, so the card has no
    // blank lines.
    const QString name = trimmedOf(details.customerName);
    if (!name.isEmpty()) {
        auto* label = new AutoDirectionText(name);
        label->setObjectName(u"detailsName"_s);
        label->setFont(till::font(13.5, QFont::Bold));
        label->setMaxLines(2);
        label->setElide(true);
        lines->addWidget(label);
    }
    const QString phone = trimmedOf(details.phone);
    if (!phone.isEmpty()) {
        // Isolated as left-to-right, so the number's groups keep their order in a right-to-left
        // layout.
        lines->addWidget(cardLine(IconGlyph::dialpad, ltrIsolate(formatPhone(phone)), 1, u"detailsPhone"_s));
    }
    // The warning stands between the name and the address, where the number has its place.
    if (m_phoneMissing) {
        m_needsPhone = new QLabel(trKey(u"pos.cafe.deliveryNeedsPhone"_s));
        m_needsPhone->setObjectName(u"deliveryNeedsPhone"_s);
        m_needsPhone->setWordWrap(true);
        m_needsPhone->setFont(till::font(12));
        m_needsPhone->setStyleSheet(u"color: %1;"_s.arg(cssColor(theme.scheme.error)));
        lines->addWidget(m_needsPhone);
    }
    const QString address = trimmedOf(details.address);
    if (!address.isEmpty()) {
        lines->addWidget(cardLine(IconGlyph::storefront, address, 2, u"detailsAddress"_s));
    }
    const QString notes = trimmedOf(details.notes);
    if (!notes.isEmpty()) {
        lines->addWidget(cardLine(IconGlyph::note, notes, 2, u"detailsNotes"_s));
    }
    auto* edit
        = new GlyphView(IconGlyph::edit, 18, [](const AppTheme& t) { return t.scheme.onSurfaceVariant; });
    auto* row = new QHBoxLayout(m_card);
    row->setContentsMargins(12, 10, 10, 10);
    row->setSpacing(8);
    // The lines take all the spare width, which keeps the edit glyph at the end of the card.
    row->addLayout(lines, 1);
    row->addWidget(edit, 0, Qt::AlignTop);
    column->addWidget(m_card);
}

bool CustomerDetailsField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_card && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Acts on release and only inside the card, as a button does: pressing, dragging off and
        // letting go opens nothing. Other mouse buttons fall through to the base class.
        if (mouse->button() == Qt::LeftButton && m_card->rect().contains(mouse->position().toPoint())) {
            openDetails();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CustomerDetailsField::openDetails()
{
    // Once the controller is gone a click does nothing; editDetails() checks again for itself when
    // it runs.
    if (m_controller) {
        runDetached(u"CustomerDetailsField.editDeliveryDetails"_s, editDetails(m_controller));
    }
}

} // namespace zavod
