#pragma once

#include "pos/ui/pos_page_actions.h"

#include <QFrame>
#include <QPointer>
#include <QPropertyNotifier>

class QLabel;
class QToolButton;

namespace zavod {

class AutoDirectionText;
class GlyphView;
class PosController;

// The sale's customer at the top of the cart, or the walk-in text; a click picks a customer, the
// end button detaches the one chosen.
class CartCustomerBlock : public QFrame {
    Q_OBJECT
public:
    CartCustomerBlock(PosController& controller, PosPageActions actions, QWidget* parent = nullptr);

    QString nameText() const;
    // Empty and hidden without a customer that has a credit account.
    QLabel* creditLabel() const { return m_credit; }
    QToolButton* detachButton() const { return m_detach; }
    GlyphView* chevron() const { return m_chevron; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Enter or Space opens the picker, as a click does.
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    void openPicker();

    QPointer<PosController> m_controller;
    PosPageActions m_actions;
    GlyphView* m_icon;
    AutoDirectionText* m_name;
    QLabel* m_credit;
    GlyphView* m_chevron;
    QToolButton* m_detach;
    QPropertyNotifier m_watch;
    bool m_pressed = false;
};

} // namespace zavod
