#pragma once

#include "core/icon_glyph.h"

#include <QColor>
#include <QToolButton>

#include <functional>
#include <optional>

namespace zavod {

// A compact icon button of a form row (move up, remove, generate a code): an 18 px glyph, at
// least 32 px square, with a tooltip. Without an action it is shown disabled.
class TooltipIconButton : public QToolButton {
    Q_OBJECT
public:
    TooltipIconButton(IconGlyph glyph, const QString& tooltip, QWidget* parent = nullptr);

    // None disables the button.
    void setAction(std::function<void()> action);
    bool hasAction() const { return static_cast<bool>(m_action); }
    // None draws the glyph in the theme's secondary text colour.
    void setColor(std::optional<QColor> color);

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateIcon();

    IconGlyph m_glyph;
    std::optional<QColor> m_color;
    std::function<void()> m_action;
};

} // namespace zavod
