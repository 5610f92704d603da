/*
 * Adapts a base style to the active theme by answering a few style hints, attaching helpers to
 * widgets as they are polished and drawing arrow indicators as glyphs. Whatever these hooks do not
 * handle goes on to QProxyStyle and so to the base. Theme values are read at each call, so the
 * style object keeps no copy that could go stale.
 */
#include "core/ui/app_style.h"

#include "core/ui/combo_popup_fit.h"
#include "core/ui/empty_field_alignment.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOption>

#include <optional>

namespace zavod {

// QProxyStyle takes ownership of `base`, so the caller must not delete it.
AppStyle::AppStyle(QStyle* base)
    : QProxyStyle(base)
{
}

int AppStyle::styleHint(
    StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const
{
    switch (hint) {
    case SH_ToolTip_WakeUpDelay:
        return activeTheme().surfaces.tooltipDelayMs;
    case SH_DialogButtonBox_ButtonsHaveIcons:
    case SH_UnderlineShortcut:
    // A list that drops below the box, not one laid over it around the current entry, which
    // pushes the first entries off a low screen.
    case SH_ComboBox_Popup:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void AppStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // Qt polishes widgets itself before they are first shown, so the code that creates them need
    // not attach anything. The line edit inside an editable combo box is polished as a widget of
    // its own.
    if (auto* box = qobject_cast<QComboBox*>(widget)) {
        ComboPopupFit::attach(box);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        EmptyFieldAlignment::attach(edit);
    }
}

void AppStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // Stays empty for anything but the four arrows, which sends the element to the base style
    // below.
    std::optional<IconGlyph> glyph;
    switch (element) {
    case PE_IndicatorArrowDown:
        glyph = IconGlyph::chevronDown;
        break;
    case PE_IndicatorArrowUp:
        glyph = IconGlyph::chevronUp;
        break;
    case PE_IndicatorArrowLeft:
        glyph = IconGlyph::chevronLeft;
        break;
    case PE_IndicatorArrowRight:
        glyph = IconGlyph::chevronRight;
        break;
    default:
        break;
    }
    if (!glyph) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const AppTheme& theme = activeTheme();
    const bool enabled = option->state & State_Enabled;
    const QColor color = enabled ? theme.scheme.onSurfaceVariant
                                 : withOpacity(theme.scheme.onSurface, theme.button.disabledTextOpacity);
    // A centred square of at most 16 pixels that shrinks to fit: a 20 × 12 area gives a side of
    // 12.
    const int side = qMin(16, qMin(option->rect.width(), option->rect.height()));
    QRect square(0, 0, side, side);
    square.moveCenter(option->rect.center());
    paintGlyph(*painter, square, *glyph, color);
}

} // namespace zavod
