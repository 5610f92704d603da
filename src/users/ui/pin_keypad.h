#pragma once

#include "core/ui/icons.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <optional>

namespace zavod {

// One key of the PIN keypad: a digit, "C", or the backspace glyph. It never takes the keyboard
// focus, so the panel around it keeps receiving typed digits.
class PinKeypadKey : public QAbstractButton {
    Q_OBJECT
public:
    PinKeypadKey(const QString& label, std::optional<IconGlyph> glyph, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<IconGlyph> m_glyph;
};

// Four rows of three keys: 1 2 3, 4 5 6, 7 8 9, then C, 0 and backspace. Laid out left to right
// in either language, like every number pad.
class PinKeypad : public QWidget {
    Q_OBJECT
public:
    explicit PinKeypad(QWidget* parent = nullptr);

    void setKeysEnabled(bool enabled);
    // The key showing `label` ("0".."9", "C"), or the backspace key for an empty label.
    PinKeypadKey* key(const QString& label) const;

Q_SIGNALS:
    void digitPressed(QChar digit);
    void clearPressed();
    void backspacePressed();

private:
    QList<PinKeypadKey*> m_keys;
};

} // namespace zavod
