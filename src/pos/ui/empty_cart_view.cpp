/*
 * Lays out the placeholder for a cart without lines as a static column of icon, title and hint,
 * with no state to refresh.
 */
#include "pos/ui/empty_cart_view.h"

#include "core/translations.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "pos/ui/till_look.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

EmptyCartView::EmptyCartView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"emptyCartView"_s);
    // The colour is passed as a function of the theme instead of a fixed value.
    auto* icon = new GlyphView(IconGlyph::cart, 48,
        [](const AppTheme& theme) { return withOpacity(theme.scheme.onSurfaceVariant, 0.55); });
    auto* title = new QLabel(trKey(u"pos.cartEmpty"_s));
    title->setObjectName(u"cartEmptyTitle"_s);
    title->setFont(till::font(15, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    auto* hint = new QLabel(trKey(u"pos.cartEmptyHint"_s));
    hint->setObjectName(u"cartEmptyHint"_s);
    hint->setFont(till::font(12.5));
    hint->setAlignment(Qt::AlignCenter);
    // Lets a long translation break into lines instead of widening the cart column.
    hint->setWordWrap(true);
    setStyleRole(hint, u"muted"_s);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    // Equal stretches here and at the end share the spare height, which keeps the group in the
    // vertical middle.
    column->addStretch(1);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(title);
    column->addWidget(hint);
    column->addStretch(1);
}

} // namespace zavod
