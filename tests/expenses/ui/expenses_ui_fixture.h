#pragma once

#include "expenses/expenses_screen_fixture.h"
#include "support/ui/ui_fixture.h"

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace zavod {
class ScannerInputService;
}

namespace zavod::test {

// The expenses fixture with a shown window that pages live in and dialogs open over, in the
// light theme and English unless the test changes them, and a barcode scanner detector.
class ExpensesUiTest : public ExpensesScreenTest {
public:
    void SetUp() override;
    void TearDown() override;

    QWidget* window() const { return m_window->widget(); }
    void show(QWidget* page) { m_window->show(page); }
    template <typename T> T* openDialog() const { return m_window->openDialog<T>(); }
    QPixmap grabWithDialogs() const { return m_window->grabWithDialogs(); }
    ScannerInputService& scanner() { return *m_scanner; }

private:
    std::optional<TestWindow> m_window;
    ScannerInputService* m_scanner = nullptr;
};

} // namespace zavod::test
