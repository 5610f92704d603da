/*
 * Puts the real selling page into the test window and plays the keyboard for it. showPage() opens
 * the controller, gives it its two prompts and builds the view on it; render() then lets the page
 * catch up, and pressKey() sends keys to whatever focusedWidget() finds. The page is only
 * reachable after showPage(), so tileNames() must not be called before it.
 */
#include "pos_page_fixture.h"

#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "pos/ui/open_shift_dialog.h"
#include "pos/ui/payment_dialog.h"
#include "pos/ui/pos_body.h"
#include "pos/ui/pos_view.h"
#include "pos/ui/product_grid.h"
#include "pos/ui/product_tile.h"

#include <QApplication>
#include <QKeyEvent>

namespace zavod::test {

using namespace Qt::StringLiterals;

void PosPageTest::SetUp()
{
    TillDialogTest::SetUp();
    m_scanner = &services().registerPermanent(std::make_shared<ScannerInputService>());
}

void PosPageTest::TearDown()
{
    // Dropped before the base class tears down, so that no stale page can be reached;
    // focusedWidget() takes null as no page.
    m_view = nullptr;
    TillDialogTest::TearDown();
}

PosView& PosPageTest::showPage(PosPageActions actions)
{
    openPos();
    pos().setShowPaymentDialog([](PosController& controller) { return showPaymentDialog(controller); });
    pos().setAskOpenShift([](PosController& controller) { return askOpenShift(controller); });
    m_view = new PosView(pos(), std::move(actions));
    window().show(m_view);
    render();
    return *m_view;
}

void PosPageTest::render()
{
    // Handling the first round of events can queue more of them; the second call runs those.
    drainEvents();
    drainEvents();
}

bool PosPageTest::pressKey(int key, const QString& text, QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target ? target : focusedWidget(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    // The press may have moved the focus or opened a dialog, so the release goes to the widget
    // focused now, even when a target was given.
    QApplication::sendEvent(focusedWidget(), &release);
    drainEvents();
    return press.isAccepted();
}

QWidget* PosPageTest::focusedWidget() const
{
    if (QWidget* widget = QApplication::focusWidget()) {
        return widget;
    }
    // The application has no focus widget while none of its windows is active, but a window still
    // remembers its own.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal->focusWidget() ? modal->focusWidget() : modal;
    }
    QWidget* top = m_view ? m_view->window() : nullptr;
    return top && top->focusWidget() ? top->focusWidget() : top;
}

QStringList PosPageTest::tileNames() const
{
    QStringList names;
    for (const ProductTile* tile : m_view->body()->grid()->tileGrid()->tiles()) {
        names << tile->nameText();
    }
    return names;
}

} // namespace zavod::test
