/*
 * Redraws the whole section from the links, the loading flag and the editable flag. render() runs
 * at construction, on each change signal of the links and when a flag really flips; it throws away
 * the card's body and the menu entries and builds them again. Presses that move, remove or attach
 * a group don't touch the widgets: they queue a change on the links, whose signal brings control
 * back to render(). The card and the menu themselves are kept through all redraws.
 */
#include "products/ui/product_addons_section.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "products/addon_rule.h"
#include "products/product_addon_links.h"
#include "products/ui/attached_addon_group_row.h"
#include "products/ui/form_hint_note.h"
#include "products/ui/form_section_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The name gets one line and is elided: 320 wide at most, less 12 on each side, leaves 296 for
// text, so a long name can't stretch the menu.
QWidget* menuEntry(const AddonGroup& group)
{
    const AppTheme& theme = activeTheme();
    auto* entry = new QWidget;
    entry->setMaximumWidth(ProductAddonsSection::kMenuEntryWidth);
    auto* column = new QVBoxLayout(entry);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(2);
    auto* name = new AutoDirectionText(group.name);
    name->setFont(theme.font(13, QFont::DemiBold));
    name->setMaxLines(1);
    name->setElide(true);
    auto* rule = new QLabel(addonRuleSummary(group.minSelect, group.maxSelect));
    rule->setFont(theme.font(11));
    setStyleRole(rule, u"muted"_s);
    column->addWidget(name);
    column->addWidget(rule);
    return entry;
}

// A change of the links, run once the press that asked for it has been handled: the change
// redraws the section and deletes the button (or menu) that was pressed.
std::function<void()> afterPress(
    QPointer<ProductAddonLinks> links, std::function<void(ProductAddonLinks&)> change)
{
    return [links, change = std::move(change)] {
        // A zero delay queues the change for the event loop. The links are held weakly and tested
        // again there, so a change whose links have gone is dropped.
        QTimer::singleShot(0, links, [links, change] {
            if (links) {
                change(*links);
            }
        });
    };
}

} // namespace

ProductAddonsSection::ProductAddonsSection(
    ProductAddonLinks* links, std::function<void()> onNewGroup, QWidget* parent)
    : QWidget(parent)
    , m_links(links)
    , m_onNewGroup(std::move(onNewGroup))
    , m_card(new FormSectionCard(
          IconGlyph::add, trKey(u"addons.title"_s), trKey(u"products.addons.sectionHelp"_s)))
    , m_menu(new QMenu(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_card);
    if (m_links) {
        connect(m_links, &ProductAddonLinks::changed, this, [this] { render(); });
    }
    // Draws the first state. Links that haven't loaded show as a failed load until
    // setLoading(true) is called.
    render();
}

void ProductAddonsSection::setLoading(bool loading)
{
    if (m_loading != loading) {
        m_loading = loading;
        render();
    }
}

void ProductAddonsSection::setEditable(bool editable)
{
    if (m_editable != editable) {
        m_editable = editable;
        render();
    }
}

void ProductAddonsSection::toggleMenu()
{
    if (m_menu->isVisible()) {
        m_menu->close();
        return;
    }
    // While loading or after a failed load there is no add button, and with nothing to attach the
    // menu would open empty.
    if (m_add && m_add->isEnabled() && !m_menuIds.isEmpty()) {
        m_menu->popup(m_add->mapToGlobal(QPoint(0, m_add->height())));
    }
}

void ProductAddonsSection::render()
{
    m_menu->close();
    // Clearing deletes the menu's own actions along with their entry widgets.
    m_menu->clear();
    m_menuIds.clear();
    m_card->clearChildren();
    // These pointed into the body just deleted. They are reset before the early returns below,
    // because toggleMenu(), emptyText(), showsProgress() and showsLoadFailed() take null to mean
    // not shown.
    m_progress = nullptr;
    m_failed = nullptr;
    m_empty = nullptr;
    m_add = nullptr;
    m_newGroup = nullptr;
    m_rows.clear();
    // Tested first, since links still on their way would otherwise show the failure note.
    if (m_loading) {
        m_progress = new QProgressBar;
        m_progress->setRange(0, 0);
        m_progress->setTextVisible(false);
        m_progress->setFixedHeight(4);
        m_card->addChild(m_progress);
        return;
    }
    if (!m_links || !m_links->loaded()) {
        m_failed = new FormHintNote(trKey(u"products.addons.loadFailed"_s), IconGlyph::warning, true);
        m_card->addChild(m_failed);
        return;
    }
    ProductAddonLinks* links = m_links;
    const QList<AddonGroup>& attached = links->attachedGroups();
    if (attached.isEmpty()) {
        m_empty = new QLabel(trKey(
            links->allGroups().isEmpty() ? u"products.addons.noGroupsYet"_s : u"products.addons.none"_s));
        setStyleRole(m_empty, u"muted"_s);
        m_card->addChild(m_empty);
    }
    for (int index = 0; index < attached.size(); ++index) {
        // The id is copied because the action runs later, when the group's position may have
        // changed.
        const QString id = attached[index].id;
        AttachedAddonGroupRow::Actions actions;
        // Of three attached groups, the first gets no move up and the last no move down; a single
        // one gets only the removal. When the section isn't editable all three actions stay empty.
        if (m_editable && index > 0) {
            actions.moveUp = afterPress(links, [id](ProductAddonLinks& target) { target.moveGroup(id, -1); });
        }
        if (m_editable && index + 1 < attached.size()) {
            actions.moveDown
                = afterPress(links, [id](ProductAddonLinks& target) { target.moveGroup(id, 1); });
        }
        if (m_editable) {
            actions.remove = afterPress(links, [id](ProductAddonLinks& target) { target.removeGroup(id); });
        }
        auto* row = new AttachedAddonGroupRow(attached[index], std::move(actions));
        m_rows.append(row);
        m_card->addChild(row);
    }

    for (const AddonGroup& group : links->attachableGroups()) {
        auto* action = new QWidgetAction(m_menu);
        action->setDefaultWidget(menuEntry(group));
        // The whole group is captured by value, since the change runs long after this loop has
        // ended.
        connect(action, &QAction::triggered, this,
            afterPress(links, [group](ProductAddonLinks& target) { target.attachGroup(group); }));
        m_menu->addAction(action);
        m_menuIds << group.id;
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_add = new AppButton(trKey(u"products.addons.add"_s), AppButtonVariant::secondary);
    // Depends on the menu ids filled above, so the entries have to be built before this button.
    if (m_editable && !m_menuIds.isEmpty()) {
        m_add->setOnPressed([this] { toggleMenu(); });
    }
    m_newGroup = new AppButton(trKey(u"products.addons.newGroup"_s), AppButtonVariant::text);
    m_newGroup->setGlyph(IconGlyph::add);
    if (m_editable && m_onNewGroup) {
        m_newGroup->setOnPressed(m_onNewGroup);
    }
    buttons->addWidget(m_add);
    buttons->addWidget(m_newGroup);
    buttons->addStretch(1);
    m_card->addChildLayout(buttons);
    m_card->addChild(new FormHintNote(trKey(u"products.addons.manageHint"_s), IconGlyph::info, false));
}

QStringList ProductAddonsSection::menuGroupIds() const
{
    return m_menuIds;
}

QString ProductAddonsSection::emptyText() const
{
    return m_empty ? m_empty->text() : QString();
}

bool ProductAddonsSection::showsProgress() const
{
    return m_progress != nullptr;
}

bool ProductAddonsSection::showsLoadFailed() const
{
    return m_failed != nullptr;
}

} // namespace zavod
