#pragma once

#include "pos/checkout_fixture.h"
#include "support/ui/ui_fixture.h"

#include <QDialog>

#include <optional>

namespace zavod::test {

// The till's controller on a fresh database with a shown window that its dialogs open over, in
// the light theme, English unless a test changes it.
class TillDialogTest : public CheckoutTest {
public:
    void SetUp() override;
    void TearDown() override;

    TestWindow& window() { return *m_window; }
    // A click on the dimmed window beside the dialog.
    void clickOutside(QDialog* dialog);

private:
    std::optional<TestWindow> m_window;
};

} // namespace zavod::test
