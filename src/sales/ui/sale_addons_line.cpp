/*
 * Lays out a sold line's add-ons as an icon beside one wrapping label, built once from the list
 * given to the constructor. There is no way to change it afterwards: a new list needs a new
 * widget.
 */
#include "sales/ui/sale_addons_line.h"

#include "core/text_direction.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "sales/sale_detail_actions.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kIconSize = 12;
constexpr qreal kTextPixels = 11.5;

} // namespace

SaleAddonsLine::SaleAddonsLine(const QList<LineAddon>& addons, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Held at the top so the icon stays beside the first line when the text wraps.
    row->addWidget(
        new GlyphView(IconGlyph::add, kIconSize, [](const AppTheme& t) { return t.scheme.onSurfaceVariant; }),
        0, Qt::AlignTop);
    m_text = new QLabel(saleAddonsText(addons));
    m_text->setObjectName(u"saleAddonsText"_s);
    QFont font = activeTheme().font(12);
    // Set in points to keep the half pixel: 11.5 * 0.75 = 8.625 pt, at 96 pixels to 72 points.
    font.setPointSizeF(kTextPixels * 0.75);
    m_text->setFont(font);
    m_text->setWordWrap(true);
    // Names and prices read left to right but the line starts on the screen's start side.
    m_text->setAlignment(
        resolveTextAlign(TextAlign::start, QGuiApplication::layoutDirection()) | Qt::AlignVCenter);
    setStyleRole(m_text, u"muted"_s);
    row->addWidget(m_text, 1);
}

QString SaleAddonsLine::text() const
{
    return m_text->text();
}

} // namespace zavod
