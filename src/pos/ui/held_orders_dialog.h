#pragma once

#include "core/ui/app_dialog.h"
#include "pos/held_order.h"

#include <QList>
#include <QPointer>
#include <QProperty>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace zavod {

class AppButton;
class PosController;
class TooltipIconButton;

// The parked carts, newest first, kept in step with the controller's list. "Resume" closes the
// dialog with that order chosen; the discard button asks first and removes the order while the
// dialog stays open. The close button and a click outside close it without a choice.
class HeldOrdersDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 460;
    static constexpr int kListMaxHeight = 420;

    HeldOrdersDialog(PosController& controller, QWidget* parent);
    ~HeldOrdersDialog() override;

    // The order "Resume" was pressed for; none otherwise.
    const std::optional<HeldOrder>& chosen() const { return m_chosen; }

    // The controls, for tests and screenshots.
    TooltipIconButton* closeButton() const { return m_close; }
    int tileCount() const { return int(m_tiles.size()); }
    QString tileTitle(int tile) const;
    QString tileSubtitle(int tile) const;
    AppButton* resumeButton(int tile) const { return m_tiles.at(tile).resume; }
    TooltipIconButton* discardButton(int tile) const { return m_tiles.at(tile).discard; }
    // Shown while there are no held orders.
    QLabel* emptyText() const { return m_empty; }

    void resume(const HeldOrder& order);
    QCoro::Task<> discard(HeldOrder order);

private:
    struct Tile {
        QLabel* title = nullptr;
        QLabel* subtitle = nullptr;
        AppButton* resume = nullptr;
        TooltipIconButton* discard = nullptr;
    };

    QWidget* buildHeader();
    QWidget* buildTile(const HeldOrder& order);
    void rebuild();

    QPointer<PosController> m_controller;
    TooltipIconButton* m_close = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_scroll = nullptr;
    QWidget* m_listHost = nullptr;
    QVBoxLayout* m_list = nullptr;
    QList<Tile> m_tiles;
    std::optional<HeldOrder> m_chosen;
    QPropertyNotifier m_heldWatch;
};

// Shows the held orders (the scanner stays as it is: the dialog has no text field) and resumes
// the one chosen once the dialog has closed.
QCoro::Task<> openHeldOrdersDialog(PosController& controller, QWidget* parent = nullptr);

} // namespace zavod
