/*
 * Lays out a small plus beside one wrapped text that textOf() joins from a cart line's add-ons;
 * the text is set once, in the constructor, so changed add-ons need a new widget.
 */
#include "pos/ui/cart_line_addons_text.h"

#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "pos/ui/till_look.h"

#include <QHBoxLayout>
#include <QStringList>

namespace zavod {

using namespace Qt::StringLiterals;

CartLineAddonsText::CartLineAddonsText(const QList<LineAddon>& addons, QWidget* parent)
    : QWidget(parent)
{
    auto* plus = new GlyphView(
        IconGlyph::add, 12, [](const AppTheme& theme) { return theme.scheme.onSurfaceVariant; }, this);
    m_text = new AutoDirectionText(textOf(addons), this);
    m_text->setObjectName(u"lineAddons"_s);
    m_text->setFont(till::font(11.5));
    m_text->setColor(till::mutedInk());
    m_text->setMaxLines(3);
    m_text->setElide(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(plus, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
}

// A free "Milk" and a "Syrup" priced 500 give the bare name "Milk", the separator, then "Syrup"
// with its formatted price. An empty list gives an empty text.
QString CartLineAddonsText::textOf(const QList<LineAddon>& addons)
{
    QStringList parts;
    for (const LineAddon& addon : addons) {
        if (addon.price == 0) {
            parts << addon.name;
        } else {
            // The price is isolated as left-to-right so that its sign and digits keep their order
            // inside a right-to-left name.
            parts << addon.name + u' '
                    + ltrIsolate(trKey(u"addons.plusPrice"_s, {{u"price"_s, formatMoney(addon.price)}}));
        }
    }
    return parts.join(u"  ·  "_s);
}

QString CartLineAddonsText::text() const
{
    return m_text->text();
}

} // namespace zavod
