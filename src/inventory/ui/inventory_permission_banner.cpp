/*
 * Lays out a warning icon beside a wrapped, translated message on an amber card. The colours are
 * constants and do not change with the theme, while the font is taken from the theme active at
 * construction.
 */
#include "inventory/ui/inventory_permission_banner.h"

#include "core/translations.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Amber: a warning that blocks nothing, apart from the error red.
const QColor kInk(0x7A, 0x4F, 0x01);
const QColor kFill(0xFF, 0xF4, 0xD6);
const QColor kEdge(0xF5, 0xC2, 0x42);

} // namespace

InventoryPermissionBanner::InventoryPermissionBanner(QWidget* parent)
    : QFrame(parent)
{
    // QLabel is itself a QFrame, so the style sheet selects by this object name; a bare QFrame
    // rule would put the border around the message too. The name here and in the selector must
    // stay the same.
    setObjectName(u"inventoryPermissionBanner"_s);
    setStyleSheet(u"QFrame#inventoryPermissionBanner { background-color: %1; border: 1px solid %2;"
                  " border-radius: 8px; }"_s.arg(kFill.name(), kEdge.name()));
    auto* icon = new GlyphView(IconGlyph::warning, 20, [](const AppTheme&) { return kInk; });
    m_text = new QLabel(trKey(u"inventory.banner.noManagePermission"_s));
    m_text->setWordWrap(true);
    m_text->setFont(activeTheme().font(13, QFont::Medium));
    m_text->setStyleSheet(u"color: %1; background: transparent; border: none;"_s.arg(kInk.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    // Top alignment keeps the icon beside the first line when the text wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
}

QString InventoryPermissionBanner::text() const
{
    return m_text->text();
}

} // namespace zavod
