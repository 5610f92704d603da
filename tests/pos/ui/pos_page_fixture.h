#pragma once

#include "pos/ui/pos_page_actions.h"
#include "till_dialog_fixture.h"

#include <QStringList>

namespace zavod {
class PosView;
class ScannerInputService;
} // namespace zavod

namespace zavod::test {

// The till's page for the controller of `PosTest`, shown in a 1280 × 800 window, with the
// scanner service registered and the real payment dialog and open-shift prompt.
class PosPageTest : public TillDialogTest {
public:
    void SetUp() override;
    void TearDown() override;

    // Opens the controller (when not yet open) and shows its page with `actions`.
    PosView& showPage(PosPageActions actions = {});
    PosView& view() { return *m_view; }
    ScannerInputService& scanner() { return *m_scanner; }
    // Lets queued redraws of the page run.
    static void render();
    // A key press and release sent where the focus is (or to `target`), as the keyboard sends
    // it; whether the press was taken.
    bool pressKey(int key, const QString& text = {}, QWidget* target = nullptr);
    // The widget that keys go to: the focused one of the application, of an open dialog or of
    // the test window.
    QWidget* focusedWidget() const;
    // The visible product tiles' names.
    QStringList tileNames() const;

private:
    PosView* m_view = nullptr;
    ScannerInputService* m_scanner = nullptr;
};

} // namespace zavod::test
