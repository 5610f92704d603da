/*
 * Builds a dialog from a copy of one order, stacked as header, facts, lines and totals. The
 * constructor stores the copy first and then calls the four build methods, which take the order
 * data from it and each return a widget for the column. On the way they fill the pointers and the
 * row count that the accessors hand out, so those are settled once the constructor ends. openFor
 * wraps construction, showing and deletion on close.
 */
#include "cafe/ui/order_detail_dialog.h"

#include "cafe/order_board_content.h"
#include "cafe/ui/status_badges.h"
#include "core/money.h"
#include "core/translations.h"
#include "core/ui/cafe_list_dialog_parts.h"
#include "core/ui/flow_layout.h"
#include "core/ui/icons.h"
#include "core/ui/order_status_badge.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/outside_click_closer.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kInnerSpace = 20;

// Plain text is forced because QLabel otherwise guesses the format, and an item name such as
// "<b>Tea</b>" would be rendered as markup instead of shown as typed. The label starts without a
// parent; the layout it is added to gives it one.
QLabel* textLabel(const QString& text, int size, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(text);
    label->setFont(activeTheme().font(size, weight));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    setStyleRole(line, u"divider"_s);
    return line;
}

} // namespace

OrderDetailDialog::OrderDetailDialog(const Order& order, QWidget* parent)
    : AppDialog(parent)
    , m_order(order)
{
    setObjectName(u"orderDetailDialog"_s);
    new OutsideClickCloser(this);
    content()->setContentsMargins(kInnerSpace, kInnerSpace, kInnerSpace, kInnerSpace);
    const QSize room = dialogRoomOver(parent, QSize(kMaxWidth, kMaxHeight));
    auto* frame = new QWidget;
    // The inner space comes off both sides because the content margins add it back: a room of 680
    // × 720 leaves a frame 640 wide and at most 680 high. The width is fixed, while a short order
    // may stay lower.
    frame->setFixedWidth(room.width() - 2 * kInnerSpace);
    frame->setMaximumHeight(room.height() - 2 * kInnerSpace);
    content()->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(buildHeader());
    column->addWidget(buildFacts());
    column->addWidget(divider());
    // The lines alone get a stretch factor, so spare height goes to them and the totals stay at
    // the bottom.
    column->addWidget(buildLines(), 1);
    column->addWidget(divider());
    column->addWidget(buildTotals());
}

QWidget* OrderDetailDialog::buildHeader()
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(
        new OrderTypeChip(m_order.orderType, m_order.tableName.value_or(QString()).trimmed(), true));
    auto* number = textLabel(m_order.orderNo, 16, QFont::Bold);
    number->setObjectName(u"orderDetailNumber"_s);
    // The layout disregards the text's own width under this policy, so a long number cannot push
    // the badge and the close button out. The stretch below gives it the spare width, and the
    // minimum keeps it from vanishing.
    number->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    number->setMinimumWidth(60);
    line->addWidget(number, 1);
    line->addWidget(orderStatusBadge(m_order.status, false));
    m_close = new QToolButton;
    m_close->setObjectName(u"orderDetailClose"_s);
    m_close->setIcon(glyphIcon(IconGlyph::close, activeTheme().scheme.onSurfaceVariant));
    m_close->setIconSize(QSize(20, 20));
    m_close->setAutoRaise(true);
    m_close->setToolTip(trKey(u"orders.close"_s));
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    line->addWidget(m_close);
    // The number is cut with an ellipsis when the header runs out of room.
    number->setText(QFontMetrics(number->font()).elidedText(m_order.orderNo, Qt::ElideRight, 360));
    return row;
}

QWidget* OrderDetailDialog::buildFacts()
{
    auto* block = new QWidget;
    auto* flow = new FlowLayout(block, 18, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const AppTheme& theme = activeTheme();
    for (const OrderDetailFact& fact : orderDetailFacts(m_order)) {
        auto* label = new QLabel;
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setFont(theme.font(13));
        // As wide as the pair needs, up to kFactWidth; only a longer pair wraps.
        const QString plain = trKey(fact.labelKey) + u": "_s + fact.value;
        // Measured in bold although only the value is drawn bold, so the estimate errs on the wide
        // side. A pair of 180 pixels gets 184; one of 420 is held to 300 and wraps.
        const int natural = QFontMetrics(theme.font(13, QFont::Bold)).horizontalAdvance(plain) + 4;
        label->setFixedWidth(std::min(kFactWidth, natural));
        // Rich text is needed for two styles in one label, so label and value are escaped first.
        // The three arguments go into a single arg call, which fills them in one pass: a "%1"
        // inside a value is left as it is.
        label->setText(
            u"<span style=\"color:%1\">%2: </span><b>%3</b>"_s.arg(cssColor(theme.scheme.onSurfaceVariant),
                trKey(fact.labelKey).toHtmlEscaped(), fact.value.toHtmlEscaped()));
        // Keeps the pair without markup, for screen readers and for factTexts.
        label->setAccessibleName(trKey(fact.labelKey) + u": "_s + fact.value);
        m_facts.append(label);
        flow->addWidget(label);
    }
    return block;
}

QWidget* OrderDetailDialog::buildLines()
{
    const AppTheme& theme = activeTheme();
    // An order without items gets a notice in place of the scroll panel, and m_lineRows stays 0.
    if (m_order.items.isEmpty()) {
        auto* none = textLabel(trKey(u"orders.detail.noItems"_s), 14);
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(72);
        setStyleRole(none, u"muted"_s);
        return none;
    }
    auto* host = new QWidget;
    auto* rows = new QVBoxLayout(host);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < m_order.items.size(); ++i) {
        const OrderItem& item = m_order.items.at(i);
        // Dividers go between rows only, so three items have two; they are not counted in
        // m_lineRows.
        if (i > 0) {
            rows->addWidget(divider());
        }
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(12);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        auto* name = textLabel(item.displayName(), 14, QFont::DemiBold);
        name->setWordWrap(true);
        names->addWidget(name);
        if (const QString subtitle = orderLineSubtitle(item); !subtitle.isEmpty()) {
            auto* sub = textLabel(subtitle, 12);
            sub->setWordWrap(true);
            sub->setStyleSheet(u"color: %1;"_s.arg(cssColor(theme.scheme.onSurfaceVariant)));
            names->addWidget(sub);
        }
        line->addLayout(names, 1);
        // Aligned to the top so that the amount stays level with the name when the name wraps or a
        // subtitle follows.
        line->addWidget(textLabel(orderLineAmount(item), 13, QFont::Bold), 0, Qt::AlignTop);
        rows->addWidget(row);
        ++m_lineRows;
    }
    // Takes up the height left over, which keeps a few rows together at the top instead of spread
    // out.
    rows->addStretch(1);
    auto* scroll = new ScrollPanel(host);
    scroll->setObjectName(u"orderDetailLines"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(
        u"#orderDetailLines, #orderDetailLines > QWidget > QWidget { background: transparent; }"_s);
    // The minimum grows by 56 per item up to a cap: 3 items ask for 168, while 7 would ask for 392
    // and get 360.
    scroll->setMinimumHeight(std::min(360, 56 * int(m_order.items.size())));
    return scroll;
}

QWidget* OrderDetailDialog::buildTotals()
{
    const AppTheme& theme = activeTheme();
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(textLabel(trKey(u"orders.detail.total"_s), 15, QFont::DemiBold));
    line->addStretch(1);
    // Without a positive discount the label is never made and m_discount stays null, which callers
    // of discountLabel have to check.
    if (m_order.discountAmount > 0) {
        m_discount = textLabel(u"-"_s + formatMoney(m_order.discountAmount), 14, QFont::DemiBold);
        m_discount->setObjectName(u"orderDetailDiscount"_s);
        m_discount->setStyleSheet(u"color: %1;"_s.arg(cssColor(theme.scheme.error)));
        line->addWidget(m_discount);
    }
    auto* total = textLabel(formatMoney(m_order.total), 20, QFont::Bold);
    total->setObjectName(u"orderDetailTotal"_s);
    total->setStyleSheet(u"color: %1;"_s.arg(cssColor(theme.scheme.primary)));
    line->addWidget(total);
    return row;
}

QStringList OrderDetailDialog::factTexts() const
{
    QStringList texts;
    for (const QLabel* label : m_facts) {
        // text() would return the markup set in buildFacts, so the plain copy is read instead.
        texts << label->accessibleName();
    }
    return texts;
}

OrderDetailDialog* OrderDetailDialog::openFor(const Order& order, QWidget* parent)
{
    auto* dialog = new OrderDetailDialog(order, parent);
    // open() returns at once, without waiting for the user. The pointer handed back is therefore
    // good only until the dialog closes, and a caller that keeps it longer needs a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace zavod
