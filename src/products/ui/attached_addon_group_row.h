#pragma once

#include "products/addon_group.h"

#include <QFrame>

#include <functional>

namespace zavod {

class AutoDirectionText;
class SmallTagChip;
class TooltipIconButton;

// One group attached to a product in the product form: its name with a required or optional tag
// (and an inactive tag for a switched-off group), its rule and add-ons with prices, and buttons
// to move it up or down and to remove it. An action not given leaves its button disabled.
class AttachedAddonGroupRow : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> moveUp;
        std::function<void()> moveDown;
        std::function<void()> remove;
    };

    AttachedAddonGroupRow(const AddonGroup& group, Actions actions, QWidget* parent = nullptr);

    QString name() const;
    // "Rule summary · add-on summary".
    QString details() const;
    SmallTagChip* ruleTag() const { return m_ruleTag; }
    // Null for an active group.
    SmallTagChip* inactiveTag() const { return m_inactiveTag; }
    TooltipIconButton* moveUpButton() const { return m_moveUp; }
    TooltipIconButton* moveDownButton() const { return m_moveDown; }
    TooltipIconButton* removeButton() const { return m_remove; }

private:
    AutoDirectionText* m_name;
    AutoDirectionText* m_details;
    SmallTagChip* m_ruleTag;
    SmallTagChip* m_inactiveTag = nullptr;
    TooltipIconButton* m_moveUp;
    TooltipIconButton* m_moveDown;
    TooltipIconButton* m_remove;
};

} // namespace zavod
