#pragma once

#include "pos/calculator.h"

#include <QHash>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace zavod {

class CalculatorDisplay;
class TooltipIconButton;

// The till's calculator laid over the selling page: a title bar to drag it by, the display and
// the keypad. It is worked by clicking its keys only. It stays inside its parent; hiding it
// forgets the calculation and the position, so it opens empty at its start place each time.
class CalculatorPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTitleHeight = 40;
    static constexpr int kDisplayHeight = 64;

    CalculatorPanel(std::function<void()> onClose, QWidget* parent);

    const Calculator& calculator() const { return m_calculator; }
    // The key with that face ("7", "+", "=", "C", Calculator::kBackspace, ...), or null.
    QAbstractButton* key(const QString& face) const { return m_keys.value(face); }
    TooltipIconButton* closeButton() const { return m_close; }
    QWidget* titleBar() const { return m_titleBar; }
    QString displayText() const;
    // The top left corner inside the parent; none until the panel was placed.
    std::optional<QPoint> panelPosition() const { return m_position; }
    // Where the panel goes inside the parent, kept within it.
    void moveTo(QPoint position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildTitleBar();
    QWidget* buildKeypad();
    QAbstractButton* makeKey(const QString& face);
    void press(const QString& face);
    void refreshDisplay();
    QSize areaSize() const;

    std::function<void()> m_onClose;
    Calculator m_calculator;
    QHash<QString, QAbstractButton*> m_keys;
    QWidget* m_titleBar = nullptr;
    TooltipIconButton* m_close = nullptr;
    CalculatorDisplay* m_display = nullptr;
    std::optional<QPoint> m_position;
    std::optional<QPoint> m_dragStart; // the pointer, in parent coordinates, when a drag began
    QPoint m_dragOrigin;
};

// The calculator panel laid over the selling page; onClose is called by its close button.
QWidget* makeCalculatorPanel(std::function<void()> onClose, QWidget* parent = nullptr);

} // namespace zavod
