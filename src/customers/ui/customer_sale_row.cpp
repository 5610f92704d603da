/*
 * Draws one sale as a heading with a body below that is rebuilt from scratch on each fold or
 * unfold. A left click flips the state, redraws the body and then announces the change. The
 * unfolded body shows the sale's lines or, while none have been handed over, a progress ring. The
 * lines are fixed at construction, so once they have been read the owner has to build a new row
 * with them.
 */
#include "customers/ui/customer_sale_row.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/ui/glyph_view.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/progress_ring.h"
#include "core/ui/theme.h"
#include "customers/customer_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// A label that lets its text be cut with an ellipsis where the row is too narrow.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text)
        : QLabel(text)
        , m_full(text)
    {
        setMinimumWidth(40);
        // The layout must not follow the text's own width: resizeEvent() shortens that text, and
        // the smaller hint would otherwise feed back into the layout.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(text);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Cut from m_full and not from the present text, so that widening the row brings back what
        // was cut.
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    QString m_full;
};

} // namespace

CustomerSaleRow::CustomerSaleRow(
    const Sale& sale, bool unfolded, std::optional<QList<SaleItem>> items, QWidget* parent)
    : QWidget(parent)
    , m_sale(sale)
    , m_unfolded(unfolded)
    , m_items(std::move(items))
{
    const AppTheme& theme = activeTheme();
    setCursor(Qt::PointingHandCursor);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    // A missing and an empty order type both leave m_chip null.
    if (m_sale.orderType && !m_sale.orderType->isEmpty()) {
        m_chip = new OrderTypeChip(*m_sale.orderType);
        title->addWidget(m_chip, 0, Qt::AlignVCenter);
    }
    auto* invoice = new ElidedLabel(m_sale.invoiceNo);
    invoice->setObjectName(u"saleInvoice"_s);
    invoice->setFont(theme.font(14, QFont::DemiBold));
    title->addWidget(invoice, 1);
    auto* total = new QLabel(formatMoney(m_sale.total));
    total->setObjectName(u"saleTotal"_s);
    total->setFont(theme.font(14, QFont::Bold));
    title->addWidget(total);
    m_chevron = new GlyphView(
        IconGlyph::chevronDown, 16, [](const AppTheme& t) { return t.scheme.onSurfaceVariant; });
    title->addWidget(m_chevron, 0, Qt::AlignVCenter);

    m_subtitle = new QLabel(
        formatDateTime12h(m_sale.createdAt) + u" \u00B7 "_s + historySaleStatusLabel(m_sale.status));
    m_subtitle->setFont(theme.font(12));
    setStyleRole(m_subtitle, u"muted"_s);

    m_body = new QWidget;
    m_bodyColumn = new QVBoxLayout(m_body);
    m_bodyColumn->setContentsMargins(12, 6, 0, 4);
    m_bodyColumn->setSpacing(4);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);
    column->addLayout(title);
    column->addWidget(m_subtitle);
    column->addWidget(m_body);
    // Comes last, as it uses the chevron, the body and the body's column made above.
    renderBody();
}

QString CustomerSaleRow::subtitle() const
{
    return m_subtitle->text();
}

// Empty while the row is folded or its lines are not there yet, because renderBody() clears the
// labels this reads.
QStringList CustomerSaleRow::lineQuantities() const
{
    QStringList texts;
    for (const QLabel* label : m_lineQuantities) {
        texts << label->text();
    }
    return texts;
}

QStringList CustomerSaleRow::lineTitles() const
{
    QStringList texts;
    for (const QLabel* label : m_lineTitles) {
        texts << label->text();
    }
    return texts;
}

// A line without add-ons gives no entry, so the indexes do not match those of lineTitles(): of
// three lines where only the second has add-ons, this returns one text.
QStringList CustomerSaleRow::lineAddons() const
{
    QStringList texts;
    for (const QLabel* label : m_lineAddons) {
        texts << label->text();
    }
    return texts;
}

void CustomerSaleRow::toggle()
{
    m_unfolded = !m_unfolded;
    renderBody();
    // Emitted last, so that a receiver already finds the new state in isUnfolded().
    Q_EMIT toggled(m_unfolded);
}

void CustomerSaleRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Acting on a release inside the row lets the user take back a press by dragging off the row
    // before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        toggle();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CustomerSaleRow::renderBody()
{
    // The old widgets are deleted at once and the pointers kept to them would dangle, hence the
    // resets that follow, ahead of the early returns.
    while (QLayoutItem* item = m_bodyColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_progress = nullptr;
    m_lineTitles.clear();
    m_lineAddons.clear();
    m_lineQuantities.clear();
    m_body->setVisible(m_unfolded);
    m_chevron->setGlyph(m_unfolded ? IconGlyph::chevronUp : IconGlyph::chevronDown);
    if (!m_unfolded) {
        return;
    }
    // No value means the lines have not been handed over; an empty list is a value and gives an
    // empty body without a ring.
    if (!m_items) {
        m_progress = new ProgressRing(18, 2);
        m_bodyColumn->addWidget(m_progress, 0, Qt::AlignHCenter);
        return;
    }
    const AppTheme& theme = activeTheme();
    for (const SaleItem& item : *m_items) {
        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* name = new QLabel(historyLineTitle(item));
        name->setFont(theme.font(13));
        name->setWordWrap(true);
        texts->addWidget(name);
        m_lineTitles << name;
        const QString addons = historyLineAddons(item);
        if (!addons.isEmpty()) {
            auto* addonLabel = new QLabel(addons);
            addonLabel->setFont(theme.font(12));
            addonLabel->setWordWrap(true);
            setStyleRole(addonLabel, u"muted"_s);
            texts->addWidget(addonLabel);
            m_lineAddons << addonLabel;
        }
        row->addLayout(texts, 1);
        auto* quantity = new QLabel(historyLineQuantity(item));
        quantity->setFont(theme.font(13));
        row->addWidget(quantity, 0, Qt::AlignTop);
        m_lineQuantities << quantity;
        m_bodyColumn->addWidget(line);
    }
}

} // namespace zavod
