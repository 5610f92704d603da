/*
 * Shows one stock item as a card with an icon, its name, a line of details and two buttons. The
 * card keeps no item and decides nothing: its buttons call back to the owner, which changes its
 * own selection and then calls setItem() to refresh the texts.
 */
#include "inventory/ui/selected_product_card.h"

#include "core/money.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "inventory/inventory_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

// Both texts stay empty until the first setItem(), so the owner should call that before showing
// the card.
SelectedProductCard::SelectedProductCard(
    std::function<void()> change, std::function<void()> clear, QWidget* parent)
    : QFrame(parent)
{
    setStyleRole(this, u"card"_s);
    auto* icon
        = new GlyphView(IconGlyph::package, 28, [](const AppTheme& theme) { return theme.scheme.primary; });
    m_name = new AutoDirectionText;
    m_name->setFont(activeTheme().font(15, QFont::Bold));
    m_name->setMaxLines(2);
    m_name->setElide(true);
    m_details = new QLabel;
    setStyleRole(m_details, u"muted"_s);
    m_details->setFont(activeTheme().font(13));
    m_details->setWordWrap(true);

    m_change = new AppButton(trKey(u"inventory.common.change"_s), AppButtonVariant::text);
    m_change->setOnPressed(std::move(change));
    // The button carries only an icon, so the tooltip and the accessible name are what tell its
    // purpose in words.
    m_clear = new QToolButton;
    m_clear->setAutoRaise(true);
    m_clear->setIcon(glyphIcon(IconGlyph::close, activeTheme().scheme.onSurfaceVariant));
    m_clear->setIconSize(QSize(18, 18));
    m_clear->setToolTip(trKey(u"inventory.common.clear"_s));
    m_clear->setAccessibleName(trKey(u"inventory.common.clear"_s));
    // The callback is moved into the connection and lives as long as it does; an empty one makes
    // the click do nothing.
    connect(m_clear, &QToolButton::clicked, this, [clear = std::move(clear)] {
        if (clear) {
            clear();
        }
    });

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(m_name);
    text->addWidget(m_details);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 10, 12);
    row->setSpacing(12);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(text, 1);
    row->addWidget(m_change, 0, Qt::AlignVCenter);
    row->addWidget(m_clear, 0, Qt::AlignVCenter);
}

// Copies the texts out of `item` and keeps no reference to it, so a later change of stock or price
// shows only after another call.
void SelectedProductCard::setItem(const StockItem& item)
{
    m_name->setText(item.displayName());
    m_details->setText(stockItemDetails(item, u"inventory.common.currentStock"_s) + u" \u00B7 "_s
        + formatMoney(item.salePrice));
}

QString SelectedProductCard::name() const
{
    return m_name->text();
}

QString SelectedProductCard::details() const
{
    return m_details->text();
}

} // namespace zavod
