/*
 * Turns a theme into the application's style sheet by filling a text template. The theme's colours
 * and sizes are first converted to strings and paired with placeholder names, then each pair is
 * substituted throughout a copy of the template. Nothing is kept between calls, so switching
 * themes simply means generating the text again. The template and the list of pairs must be
 * changed together: a placeholder without a pair stays in the sheet as literal text, and a pair
 * without a placeholder has no effect.
 */
#include "core/ui/theme_style_sheet.h"

#include "core/ui/theme.h"

#include <QList>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// "{name}" placeholders are filled from the theme, so the sheet stays readable as CSS.
const QString kSheet = uR"(
QToolTip {
    background-color: {tooltipBackground}; color: {tooltipText}; border: none;
    border-radius: {tooltipRadius}px; padding: 4px 8px; font-size: {tooltipTextSize}px;
}

QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox {
    background-color: {fieldFill}; color: {onSurface}; border: 1px solid {fieldBorder};
    border-radius: {fieldRadius}px; padding: {fieldPadV}px {fieldPadH}px;
    selection-background-color: {selection}; selection-color: {onSurface};
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
    border: 2px solid {primary}; padding: {fieldPadVFocus}px {fieldPadHFocus}px;
}
QLineEdit[error="true"], QTextEdit[error="true"], QPlainTextEdit[error="true"],
QAbstractSpinBox[error="true"], QComboBox[error="true"] {
    border-color: {error};
}
QLineEdit[error="true"]:focus, QTextEdit[error="true"]:focus, QPlainTextEdit[error="true"]:focus,
QAbstractSpinBox[error="true"]:focus, QComboBox[error="true"]:focus {
    border: 2px solid {error};
}
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled,
QComboBox:disabled {
    border-color: {outlineVariant}; color: {disabledText};
}
QComboBox { combobox-popup: 0; }
QComboBox::drop-down { border: none; width: 28px; }
QComboBox::down-arrow { image: url(:/assets/icons/chevron_down_{iconTone}.svg); width: 14px; height: 14px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {
    border: none; background: transparent; width: 20px; subcontrol-origin: border;
}
QAbstractSpinBox::up-button { subcontrol-position: top right; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; }
QAbstractSpinBox::up-arrow { image: url(:/assets/icons/chevron_up_{iconTone}.svg); width: 12px; height: 12px; }
QAbstractSpinBox::down-arrow { image: url(:/assets/icons/chevron_down_{iconTone}.svg); width: 12px; height: 12px; }
QComboBox QAbstractItemView {
    background-color: {surface}; color: {onSurface}; border: 1px solid {outlineVariant};
    selection-background-color: {primaryContainer}; selection-color: {onPrimaryContainer};
    outline: none;
}

QPushButton {
    background-color: transparent; color: {primary}; border: 1px solid {fieldBorder};
    border-radius: {buttonRadius}px; padding: {buttonPadV}px {buttonPadH}px;
    font-size: {buttonTextSize}px; font-weight: 600;
}
QPushButton:hover { background-color: {primaryHover}; }
QPushButton:pressed { background-color: {primaryPressed}; }
QPushButton:disabled { color: {disabledText}; border-color: {outlineVariant}; }
QPushButton:default {
    background-color: {brandGradient}; color: #FFFFFF; border: none;
    padding: {buttonPadVDefault}px {buttonPadHDefault}px;
}
QPushButton:default:disabled { background-color: {disabledFill}; color: {disabledText}; }

QToolButton {
    background-color: transparent; color: {onSurface}; border: none;
    border-radius: {buttonRadius}px; padding: 4px;
}
QToolButton:hover { background-color: {surfaceHover}; }
QToolButton:pressed { background-color: {surfacePressed}; }
QToolButton:checked { background-color: {primaryContainer}; color: {onPrimaryContainer}; }

QTableView, QTreeView, QListView {
    background-color: {surface}; color: {onSurface}; border: none; outline: none;
    gridline-color: {outlineVariant};
    selection-background-color: {primaryContainer}; selection-color: {onPrimaryContainer};
}
QListView::item { border-radius: {listRowRadius}px; padding: 4px 8px; }
QListView::item:hover { background-color: {surfaceHoverSoft}; }
QListView::item:selected { background-color: {primaryContainer}; color: {onPrimaryContainer}; }
QHeaderView { background-color: {tableHeading}; border: none; }
QHeaderView::section {
    background-color: {tableHeading}; color: {onSurface}; border: none;
    border-bottom: 1px solid {outlineVariant}; padding: 0px 8px;
    font-size: {headingTextSize}px; font-weight: 600;
}
QTableCornerButton::section { background-color: {tableHeading}; border: none; }

QScrollBar:vertical { background: transparent; width: {scrollThickness}px; margin: 0px; }
QScrollBar:horizontal { background: transparent; height: {scrollThickness}px; margin: 0px; }
QScrollBar::handle { background: {thumb}; border-radius: {scrollRadius}px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover { background: {thumbHover}; }
QScrollBar::handle:pressed { background: {thumbDragged}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QMenu {
    background-color: {surface}; color: {onSurface}; border: 1px solid {outlineVariant};
    border-radius: {menuRadius}px; padding: 4px;
}
QMenu::item { padding: 6px 16px; border-radius: 6px; }
QMenu::item:selected { background-color: {surfaceHover}; }
QMenu::item:disabled { color: {disabledText}; }
QMenu::separator { height: 1px; background: {outlineVariant}; margin: 4px 8px; }

QTabWidget::pane { border: none; border-top: 1px solid {outlineVariant}; }
QTabBar::tab {
    background: transparent; color: {onSurfaceVariant}; border: none;
    border-bottom: 2px solid transparent; padding: 8px 16px; font-size: {tabLabelSize}px;
}
QTabBar::tab:selected { color: {primary}; border-bottom-color: {primary}; font-weight: 600; }
QTabBar::tab:hover:!selected { color: {onSurface}; }

QProgressBar {
    background-color: {surfaceContainerHighest}; border: none; border-radius: 2px;
    color: transparent; max-height: 4px;
}
QProgressBar::chunk { background-color: {primary}; border-radius: 2px; }

QCheckBox, QRadioButton { color: {onSurface}; spacing: 8px; }

QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: {surface}; }
QCalendarWidget QToolButton { color: {onSurface}; font-weight: 600; padding: 4px 8px; }
QCalendarWidget QToolButton::menu-indicator { image: none; width: 0px; }
QCalendarWidget QAbstractItemView {
    selection-background-color: {primary}; selection-color: {onPrimary};
}
QCalendarWidget QSpinBox { padding: 2px 6px; }

QFrame[styleRole="card"] {
    background-color: {surface}; border: 1px solid {outlineVariant}; border-radius: {cardRadius}px;
}
QFrame[styleRole="divider"] { background-color: {outlineVariant}; border: none; }
QWidget[styleRole="surface"] { background-color: {surface}; }
QWidget[styleRole="page"] { background-color: {pageBackground}; }
QLabel[styleRole="muted"] { color: {onSurfaceVariant}; }
QLabel[styleRole="secondary"] { color: {secondaryText}; }
QSplitter::handle { background-color: {outlineVariant}; }
)"_s;

} // namespace

// The coordinates are fractions of the painted box, so the gradient stretches with the button, and
// equal y values keep it horizontal. It takes no theme because the brand colours are the same in
// both. The result reads qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #ff6a1a, stop:1 #e0242a).
// The two-string arg() fills both places in one pass.
QString brandGradientCss()
{
    return u"qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2)"_s.arg(
        kBrandGradientStart.name(), kBrandGradientEnd.name());
}

// Sizes are passed as bare numbers because the template already writes the px after each
// placeholder. Colours go through cssColor(), which picks the hex or the rgba form, so a colour in
// the theme may become translucent without any change to the template. To add a themed property,
// write {name} in the template and add a pair with that name; the new value then follows every
// theme switch.
QString themeStyleSheet(const AppTheme& theme)
{
    // References into the theme are enough here: everything is turned into text before returning,
    // so the result does not depend on how long the theme lives.
    const ColorScheme& s = theme.scheme;
    const FixedColors& f = theme.fixed;
    // With the density of -2, densityAdjusted() takes 4 px off: 12 + 2 * -2 = 8 px above and below
    // the text. The horizontal padding of fields is used as it stands, 12 px.
    const int fieldPadV = theme.densityAdjusted(theme.textField.paddingVertical);
    const int fieldPadH = theme.textField.paddingHorizontal;
    // Plain buttons are tightened in both directions, from 12 to 8 px vertically and from 14 to 10
    // px horizontally.
    const int buttonPadV = theme.densityAdjusted(theme.button.textPaddingVertical);
    const int buttonPadH = theme.densityAdjusted(theme.button.textPaddingHorizontal);
    // The default button goes from 14 to 10 px and from 18 to 14 px. It has no border, so its 10
    // px compare with the 8 px padding plus 1 px border of a plain button: with equal text it
    // comes out 2 px taller.
    const int buttonPadVDefault = theme.densityAdjusted(theme.button.filledPaddingVertical);
    const int buttonPadHDefault = theme.densityAdjusted(theme.button.filledPaddingHorizontal);
    // The order of the pairs does not matter, as long as no value contains a placeholder itself.
    // Most colours with an opacity are a base colour at a state's strength: primaryHover in the
    // light theme is the primary at 0.08, rgba(220, 52, 28, 20), and lets the surface behind the
    // button show through. iconTone is not a colour but part of a resource path, such as
    // chevron_down_dark.svg, so each tone needs its own picture files. For a focused field, 2 px
    // of border and 7 px of padding equal the normal 1 and 8.
    const QList<std::pair<QString, QString>> values{
        // The arrow pictures come in the muted colour of each theme.
        {u"iconTone"_s, theme.isDark() ? u"dark"_s : u"light"_s},
        {u"tooltipBackground"_s, cssColor(f.tooltipBackground)},
        {u"tooltipText"_s, cssColor(f.tooltipText)},
        {u"tooltipRadius"_s, QString::number(theme.surfaces.tooltipRadius)},
        {u"tooltipTextSize"_s, QString::number(theme.surfaces.tooltipTextSize)},
        {u"fieldFill"_s, cssColor(f.fieldFill)},
        {u"fieldBorder"_s, cssColor(f.fieldBorder)},
        {u"fieldRadius"_s, QString::number(theme.textField.radius)},
        // A focused border is a pixel thicker: the padding gives that pixel back so text stays put.
        {u"fieldPadVFocus"_s, QString::number(qMax(0, fieldPadV - 1))},
        {u"fieldPadHFocus"_s, QString::number(qMax(0, fieldPadH - 1))},
        {u"fieldPadV"_s, QString::number(fieldPadV)},
        {u"fieldPadH"_s, QString::number(fieldPadH)},
        {u"selection"_s, cssColor(withOpacity(s.primary, theme.selectionOpacity))},
        {u"buttonRadius"_s, QString::number(theme.button.radius)},
        {u"buttonPadVDefault"_s, QString::number(buttonPadVDefault)},
        {u"buttonPadHDefault"_s, QString::number(buttonPadHDefault)},
        {u"buttonPadV"_s, QString::number(buttonPadV)},
        {u"buttonPadH"_s, QString::number(buttonPadH)},
        {u"buttonTextSize"_s, QString::number(theme.button.textSize)},
        {u"brandGradient"_s, brandGradientCss()},
        {u"primaryHover"_s, cssColor(withOpacity(s.primary, theme.button.hoverOverlay))},
        {u"primaryPressed"_s, cssColor(withOpacity(s.primary, theme.button.pressedOverlay))},
        {u"surfaceHoverSoft"_s, cssColor(withOpacity(s.onSurface, 0.04))},
        {u"surfaceHover"_s, cssColor(withOpacity(s.onSurface, theme.button.hoverOverlay))},
        {u"surfacePressed"_s, cssColor(withOpacity(s.onSurface, theme.button.pressedOverlay))},
        {u"disabledFill"_s, cssColor(withOpacity(s.onSurface, theme.button.disabledFillOpacity))},
        {u"disabledText"_s, cssColor(withOpacity(s.onSurface, theme.button.disabledTextOpacity))},
        {u"listRowRadius"_s, QString::number(theme.surfaces.listRowRadius)},
        {u"headingTextSize"_s, QString::number(theme.dataTable.headingTextSize)},
        {u"tableHeading"_s, cssColor(f.tableHeading)},
        {u"scrollThickness"_s, QString::number(theme.scrollBar.thickness)},
        {u"scrollRadius"_s, QString::number(theme.scrollBar.radius)},
        {u"thumbHover"_s, cssColor(withOpacity(s.onSurface, theme.scrollBar.hoveredThumbOpacity))},
        {u"thumbDragged"_s, cssColor(withOpacity(s.onSurface, theme.scrollBar.draggedThumbOpacity))},
        {u"thumb"_s, cssColor(withOpacity(s.onSurface, theme.scrollBar.thumbOpacity))},
        {u"menuRadius"_s, QString::number(theme.surfaces.menuRadius)},
        {u"tabLabelSize"_s, QString::number(theme.surfaces.tabLabelSize)},
        {u"cardRadius"_s, QString::number(theme.surfaces.cardRadius)},
        {u"pageBackground"_s, cssColor(f.pageBackground)},
        {u"surfaceContainerHighest"_s, cssColor(s.surfaceContainerHighest)},
        {u"primaryContainer"_s, cssColor(s.primaryContainer)},
        {u"onPrimaryContainer"_s, cssColor(s.onPrimaryContainer)},
        {u"onSurfaceVariant"_s, cssColor(s.onSurfaceVariant)},
        {u"outlineVariant"_s, cssColor(s.outlineVariant)},
        {u"onSurface"_s, cssColor(s.onSurface)},
        {u"secondaryText"_s, cssColor(withOpacity(s.onSurface, 0.8))},
        {u"surface"_s, cssColor(s.surface)},
        {u"onPrimary"_s, cssColor(s.onPrimary)},
        {u"primary"_s, cssColor(s.primary)},
        {u"error"_s, cssColor(s.error)},
    };
    // Works on a copy, so the template keeps its placeholders for the next theme. The order of the
    // rules inside it matters: between equally specific selectors Qt lets the later one win. That
    // is why :default stands after :hover and :pressed, which keeps the gradient on a default
    // button under the pointer, and why the error borders stand after the :focus rule.
    QString sheet = kSheet;
    for (const auto& [name, value] : values) {
        // Replaces every occurrence, since names such as {onSurface} appear in many rules. The
        // braces are part of the search text, so {primary} does not match inside
        // {primaryContainer}. The braces of the CSS blocks are left alone because a space or a
        // line break follows them, not a name.
        sheet.replace(u'{' + name + u'}', value);
    }
    // Every name used in the template has a pair above, so no placeholder is left when Qt parses
    // the sheet.
    return sheet;
}

} // namespace zavod
