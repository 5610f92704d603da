#pragma once

#include "navigation/ui/side_nav_parts.h"
#include "users/navigation_items.h"

namespace zavod {

// The tappable tile of one navigation entry: icon and label, or the icon alone in the compact
// panel (the label then becomes its tooltip). The selected tile is the current screen's.
class SideNavTile : public SideNavPressable {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    static constexpr int kCompactHeight = 44;
    static constexpr int kStartPadding = 14;
    static constexpr int kEndPadding = 8;
    static constexpr int kIconSize = 20;
    static constexpr int kCompactIconSize = 21;
    static constexpr int kIconGap = 14;
    static constexpr int kLabelSize = 14;
    static constexpr int kRadius = 8;
    static constexpr int kBarWidth = 3;
    static constexpr int kBarInset = 9;

    SideNavTile(NavItem item, bool selected, bool compact, QWidget* parent = nullptr);

    const NavItem& item() const { return m_item; }
    bool isSelected() const { return m_selected; }
    bool isCompact() const { return m_compact; }
    QString label() const { return text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NavItem m_item;
    bool m_selected;
    bool m_compact;
};

} // namespace zavod
