#pragma once

#include "core/ui/icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QTimer>

#include <functional>
#include <optional>

namespace zavod {

enum class AppButtonVariant { primary, secondary, danger, text };

// Clicks an enabled `button` on Return or Enter, as Space does, and says whether it took the key.
// Buttons and tiles call it first from their keyPressEvent.
bool clickOnEnter(QAbstractButton& button, QKeyEvent* event);

// The program's push button: a filled brand button (primary), an outlined one (secondary), a
// filled button in the error colour (danger) or a flat text button. It is enabled exactly while
// it has an action and is not loading; while loading it shows a progress ring in place of its
// icon and ignores presses.
class AppButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AppButton(const QString& label, AppButtonVariant variant = AppButtonVariant::primary,
        QWidget* parent = nullptr);

    // The action run on a press; an empty function disables the button.
    void setOnPressed(std::function<void()> action);
    void setGlyph(std::optional<IconGlyph> glyph);
    // For a glyph that points somewhere (sign in, forward): drawn mirrored in right-to-left.
    void setGlyphMirroredInRtl(bool mirrored);
    // True when the glyph is drawn mirrored in the button's current direction.
    bool isGlyphMirrored() const;
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // Take the full width that the layout offers.
    void setExpand(bool expand);
    void setVariant(AppButtonVariant variant);
    AppButtonVariant variant() const { return m_variant; }
    // A fill of the caller's in place of the variant's colour; it is painted flat.
    void setFillColor(std::optional<QColor> color);

    // The colours the button paints with in its current state.
    QColor fillColor() const;
    QColor contentColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool isFilled() const;
    QMargins padding() const;
    void updateEnabled();

    AppButtonVariant m_variant;
    std::function<void()> m_action;
    std::optional<IconGlyph> m_glyph;
    std::optional<QColor> m_fillColor;
    bool m_loading = false;
    bool m_glyphMirroredInRtl = false;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
    QTimer m_ringFrames;
};

} // namespace zavod
