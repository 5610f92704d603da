/*
 * Builds one bordered row for a group from the values passed to the constructor: texts and tags on
 * one side, the move and remove buttons on the other. The group itself is not kept, so a changed
 * group needs a new row. The buttons run the caller's callbacks and the row never reorders or
 * removes itself.
 */
#include "products/ui/attached_addon_group_row.h"

#include "core/translations.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "core/ui/tooltip_icon_button.h"
#include "products/addon_rule.h"
#include "products/addon_summary.h"
#include "products/ui/small_tag_chip.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The text is cut to one line, so the tooltip carries all of it.
AutoDirectionText* oneLine(const QString& text, const QFont& font)
{
    auto* label = new AutoDirectionText(text);
    label->setFont(font);
    label->setMaxLines(1);
    label->setElide(true);
    label->setToolTip(text);
    return label;
}

} // namespace

AttachedAddonGroupRow::AttachedAddonGroupRow(const AddonGroup& group, Actions actions, QWidget* parent)
    : QFrame(parent)
{
    const AppTheme& theme = activeTheme();
    const ColorScheme& scheme = theme.scheme;
    setObjectName(u"attachedAddonGroup"_s);
    // Selecting by object name keeps the border on this frame; a plain QFrame rule would also
    // reach frames inside it.
    setStyleSheet(u"QFrame#attachedAddonGroup { border: 1px solid %1; border-radius: 8px; }"_s.arg(
        cssColor(scheme.outlineVariant)));

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 8, 8, 8);
    line->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    m_name = oneLine(group.name, theme.font(14, QFont::DemiBold));
    top->addWidget(m_name, 1);
    // A minimum of 0 makes the group optional; 1 or more makes it required and gives the tag its
    // stronger colours.
    const bool required = group.minSelect >= 1;
    m_ruleTag = new SmallTagChip(trKey(required ? u"addons.required"_s : u"addons.optional"_s));
    if (required) {
        m_ruleTag->setColors(scheme.primaryContainer, scheme.onPrimaryContainer);
    }
    top->addWidget(m_ruleTag);
    // The tag is created only here, so m_inactiveTag stays null for an active group.
    if (!group.isActive) {
        m_inactiveTag = new SmallTagChip(trKey(u"products.addons.inactive"_s));
        m_inactiveTag->setColors(scheme.errorContainer, scheme.onErrorContainer);
        top->addWidget(m_inactiveTag);
    }
    texts->addLayout(top);
    const QString details
        = addonRuleSummary(group.minSelect, group.maxSelect) + u" \u00B7 "_s + addonListSummary(group);
    m_details = oneLine(details, theme.font(12));
    m_details->setColor(scheme.onSurfaceVariant);
    texts->addWidget(m_details);
    // The stretch lets the texts take the spare width, which keeps the buttons together at the
    // row's end.
    line->addLayout(texts, 1);

    m_moveUp = new TooltipIconButton(IconGlyph::chevronUp, trKey(u"products.common.moveUp"_s));
    m_moveDown = new TooltipIconButton(IconGlyph::chevronDown, trKey(u"products.common.moveDown"_s));
    m_remove = new TooltipIconButton(IconGlyph::close, trKey(u"products.addons.remove"_s));
    m_remove->setColor(scheme.error);
    // The callbacks are moved out of the by-value parameter, so actions must not be read after
    // this.
    m_moveUp->setAction(std::move(actions.moveUp));
    m_moveDown->setAction(std::move(actions.moveDown));
    m_remove->setAction(std::move(actions.remove));
    line->addWidget(m_moveUp);
    line->addWidget(m_moveDown);
    line->addWidget(m_remove);
}

QString AttachedAddonGroupRow::name() const
{
    return m_name->text();
}

QString AttachedAddonGroupRow::details() const
{
    return m_details->text();
}

} // namespace zavod
