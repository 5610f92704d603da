/*
 * Assembles one status list from a Content value: a header, then a row for each product given or a
 * text when there are none, and a closing line for the remainder. The total count and the product
 * list are separate inputs: the count drives the header's colours, its link and the remainder,
 * while the list drives the rows and the empty text. Everything is built once in the constructor,
 * and the accessors read back from the labels and child rows.
 */
#include "dashboard/ui/expiry_section.h"

#include "core/formatting.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "dashboard/ui/expiry_product_row.h"
#include "dashboard/ui/expiry_text_style.h"
#include "products/ui/expiry_colors.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kIconSize = 17;
constexpr qreal kTitleSize = 13;
constexpr qreal kEmptySize = 12.5;
constexpr int kEmptyGap = 8;

// Every status other than expired gets the clock.
IconGlyph statusGlyph(ExpiryStatus status)
{
    return status == ExpiryStatus::expired ? IconGlyph::warning : IconGlyph::clock;
}

} // namespace

ExpirySection::ExpirySection(Content content, QWidget* parent)
    : QWidget(parent)
    , m_status(content.status)
{
    const AppTheme& theme = activeTheme();
    const ExpiryStatus status = content.status;
    // With a count of 0 the title and badge turn neutral and the link is left out; the icon keeps
    // its status colour.
    const bool any = content.count > 0;

    auto* icon = new GlyphView(statusGlyph(status), kIconSize,
        [status](const AppTheme& current) { return expiryStatusColor(status, current); });
    m_title = new QLabel(content.title);
    m_title->setFont(expiryFont(kTitleSize, QFont::Bold));
    setLabelInk(m_title, any ? expiryStatusColor(status, theme) : theme.scheme.onSurfaceVariant);

    const ExpiryTint tint = any
        ? expiryTintColors(status, theme)
        : ExpiryTint{theme.scheme.surfaceContainerHighest, theme.scheme.onSurfaceVariant};
    m_count = new QLabel(formatInteger(content.count));
    m_count->setObjectName(u"expiryCount"_s);
    m_count->setAttribute(Qt::WA_StyledBackground);
    m_count->setFont(theme.font(12, QFont::Bold));
    m_count->setStyleSheet(u"QLabel#expiryCount { background: %1; color: %2; border-radius: 9px; "
                           "padding: 1px 8px; }"_s.arg(cssColor(tint.background), cssColor(tint.foreground)));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(icon, 0, Qt::AlignVCenter);
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addWidget(m_count, 0, Qt::AlignVCenter);
    header->addStretch(1);
    if (content.viewAll && any) {
        m_viewAll = new AppButton(trKey(u"expiry.dashboard.viewAll"_s), AppButtonVariant::text);
        // The button draws its glyph first; turning its direction round puts the arrow after the
        // label, pointing onwards in the screen's direction.
        const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
        m_viewAll->setGlyph(rtl ? IconGlyph::chevronLeft : IconGlyph::chevronRight);
        m_viewAll->setLayoutDirection(rtl ? Qt::LeftToRight : Qt::RightToLeft);
        m_viewAll->setOnPressed(content.viewAll);
        header->addWidget(m_viewAll, 0, Qt::AlignVCenter);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(header);
    // Each row gets the same action as the link, so clicking a product opens the whole list. An
    // empty action gives rows that do not react.
    for (const Product& product : content.products) {
        column->addWidget(new ExpiryProductRow(product, content.windowDays, content.viewAll));
    }
    if (content.products.isEmpty()) {
        m_empty = new QLabel(content.emptyText);
        m_empty->setFont(expiryFont(kEmptySize));
        m_empty->setWordWrap(true);
        setLabelInk(m_empty, theme.scheme.onSurfaceVariant);
        column->addSpacing(kEmptyGap);
        column->addWidget(m_empty);
        column->addSpacing(kEmptyGap);
    }
    // The count covers all matching products and the list only those passed in: a count of 12 with
    // 5 products leaves 7 for this line. At zero or below no line is added.
    const int hidden = content.count - static_cast<int>(content.products.size());
    if (hidden > 0) {
        m_more = new QLabel(trKey(u"expiry.dashboard.more"_s, {{u"count"_s, formatInteger(hidden)}}));
        m_more->setFont(expiryFont(kEmptySize, QFont::Medium));
        setLabelInk(m_more, theme.scheme.onSurfaceVariant);
        column->addWidget(m_more);
    }
    // Takes up spare height so the contents stay together at the top.
    column->addStretch(1);
}

QString ExpirySection::title() const
{
    return m_title->text();
}

QString ExpirySection::countText() const
{
    return m_count->text();
}

QList<ExpiryProductRow*> ExpirySection::rows() const
{
    // The rows are not stored; adding them to the column made them children of this widget, so
    // they are found there.
    return findChildren<ExpiryProductRow*>();
}

QString ExpirySection::moreText() const
{
    // The label exists only when products were left out, so null is an ordinary state; emptyText()
    // handles its label likewise.
    return m_more ? m_more->text() : QString();
}

QString ExpirySection::emptyText() const
{
    return m_empty ? m_empty->text() : QString();
}

} // namespace zavod
