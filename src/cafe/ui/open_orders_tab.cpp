/*
 * Shows the open orders under a search field and a row of type chips. Typing and clicking only set
 * values on the controller; notifiers on its properties bring the results back, the orders to
 * render(), the counts and the filter to renderChips(). The checked chip thus follows the
 * controller's filter rather than the click. The controller is held weakly, and once it is gone
 * input has no effect on the orders and nothing is drawn anew.
 */
#include "cafe/ui/open_orders_tab.h"

#include "cafe/orders_board_controller.h"
#include "cafe/ui/order_card_actions.h"
#include "cafe/ui/orders_tab_list.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/flow_layout.h"
#include "core/ui/icons.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The order fixes the chip indexes: chip 0 stands for all types and chip i + 1 for entry i. The
// same strings are the filter values and the keys of the counts.
const QStringList kTypes{u"dine_in"_s, u"takeaway"_s, u"delivery"_s};

// A chip of one choice among several: outlined, tinted while chosen, with an optional icon.
class ChoiceChip final : public QAbstractButton {
public:
    ChoiceChip(const QString& text, std::optional<IconGlyph> glyph)
        : m_glyph(glyph)
    {
        setText(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // Has to be the font paintEvent uses, or the text would not fit the measured width. A text
        // 50 wide with an icon gives 24 + 22 + 50 = 96: 12 of padding at each end, and 16 for the
        // icon with a gap of 6.
        const QFontMetrics metrics(activeTheme().font(13, QFont::DemiBold));
        const int lead = m_glyph ? 16 + 6 : 0;
        return {24 + lead + metrics.horizontalAdvance(text()), 34};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = activeTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = theme.scheme.primary;
        painter.setPen(QPen(isChecked() ? accent : theme.fixed.fieldBorder, 1.0));
        painter.setBrush(isChecked() ? withOpacity(accent, 0.12) : theme.scheme.surface);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QColor ink = isChecked() ? accent : theme.scheme.onSurface;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        QRect inner = rect().adjusted(12, 0, -12, 0);
        if (m_glyph) {
            // QRect::right() is the last pixel inside, hence 15 for an icon of 16: in a chip 96
            // wide it is 83, and the icon covers 68 to 83. The text then loses 22 on the icon's
            // side.
            const int x = rtl ? inner.right() - 15 : inner.left();
            paintGlyph(painter, QRectF(x, (height() - 16) / 2.0, 16, 16), *m_glyph, ink);
            inner.adjust(rtl ? 0 : 22, 0, rtl ? -22 : 0, 0);
        }
        painter.setPen(ink);
        painter.setFont(activeTheme().font(13, QFont::DemiBold));
        painter.drawText(inner, int(Qt::AlignCenter), text());
    }

private:
    std::optional<IconGlyph> m_glyph;
};

} // namespace

OpenOrdersTab::OpenOrdersTab(OrdersBoardController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_rows(std::make_unique<OrderCardRows>())
{
    m_search = new SearchField;
    m_search->setObjectName(u"openOrdersSearch"_s);
    m_search->setHint(trKey(u"orders.searchOpenHint"_s));
    m_search->setFixedWidth(kSearchWidth);
    // Restores the search the controller still holds. This comes before searchChanged is
    // connected, so filling the field is not reported back as typing.
    m_search->setText(controller.openSearch.value());

    auto* filters = new QWidget;
    auto* flow = new FlowLayout(filters, 8, 8);
    flow->setContentsMargins(20, 16, 20, 12);
    flow->addWidget(m_search);
    auto* all = new ChoiceChip(trKey(u"orders.allTypes"_s), std::nullopt);
    m_chips.append(all);
    flow->addWidget(all);
    connect(all, &QAbstractButton::clicked, this, [this] {
        if (m_controller) {
            m_controller->setOpenTypeFilter(std::nullopt);
        }
        // A click on the chip already chosen unchecks it, while the filter stays as it was and may
        // bring no notification. Drawing the chips here checks it again.
        renderChips();
    });
    for (const QString& type : kTypes) {
        // Created without text; the renderChips() at the end of the constructor adds the label and
        // the count.
        auto* chip = new ChoiceChip(QString(), orderTypeGlyph(type));
        m_chips.append(chip);
        flow->addWidget(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, type] {
            if (m_controller) {
                m_controller->setOpenTypeFilter(type);
            }
            renderChips();
        });
    }

    m_rows->setRightToLeft(layoutDirection() == Qt::RightToLeft);
    connectOrderCardActions(*m_rows, m_controller, this);
    auto* empty = new EmptyStateView(IconGlyph::receipt, trKey(u"orders.noOpen"_s));
    empty->setMessage(trKey(u"orders.noOpenHint"_s));
    // The body gets a plain pointer to the rows; the tab keeps owning them.
    m_body = new OrdersTabBody(filters, m_rows.get(), empty, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body);

    connect(m_search, &SearchField::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            m_controller->setOpenSearch(text);
        }
    });
    // A notifier reports later changes only, so the first state is drawn by the two calls below.
    // Each one is kept in the list because destroying it ends the subscription.
    m_watches.push_back(controller.shownOpenOrders.addNotifier([this] { render(); }));
    m_watches.push_back(controller.openTypeCounts.addNotifier([this] { renderChips(); }));
    m_watches.push_back(controller.openTypeFilter.addNotifier([this] { renderChips(); }));
    render();
    renderChips();
}

// Defined here, where OrderCardRows is a complete type; the header only declares it, and the
// unique_ptr could not delete it there.
OpenOrdersTab::~OpenOrdersTab() = default;

QAbstractButton* OpenOrdersTab::typeChip(int index) const
{
    // An index out of range gives null.
    return m_chips.value(index);
}

void OpenOrdersTab::render()
{
    if (!m_controller) {
        return;
    }
    // Read again for each drawing, so a changed layout direction reaches the cards with the next
    // change of the orders.
    m_rows->setRightToLeft(layoutDirection() == Qt::RightToLeft);
    m_rows->setOrders(m_controller->shownOpenOrders.value());
    m_body->refresh();
}

void OpenOrdersTab::renderChips()
{
    if (!m_controller) {
        return;
    }
    const std::optional<QString> filter = m_controller->openTypeFilter.value();
    const QMap<QString, int> counts = m_controller->openTypeCounts.value();
    m_chips.first()->setChecked(!filter);
    for (int i = 0; i < kTypes.size(); ++i) {
        QAbstractButton* chip = m_chips.at(i + 1);
        const QString& type = kTypes.at(i);
        // A type missing from the counts shows 0.
        chip->setText(orderTypeLabel(type) + u" \u00B7 "_s + QString::number(counts.value(type)));
        // Without a filter this is false for every type, which leaves only the first chip checked.
        chip->setChecked(filter == type);
        // The width depends on the text, as when a count goes from 9 to 10, so the flow layout has
        // to measure the chip again.
        chip->updateGeometry();
    }
}

} // namespace zavod
