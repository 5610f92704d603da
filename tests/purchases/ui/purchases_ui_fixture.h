#pragma once

#include "purchases/purchases_screen_fixture.h"
#include "support/ui/ui_fixture.h"

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace zavod {
class AppDataTable;
}

namespace zavod::test {

// The purchases screen fixture with a shown 1280 x 800 window that pages live in and dialogs open
// over, in the light theme and English unless the test changes them, and a barcode scanner
// detector (the dialogs pause it).
class PurchasesUiTest : public PurchasesScreenTest {
public:
    void SetUp() override;
    void TearDown() override;

    QWidget* window() const { return m_window->widget(); }
    void show(QWidget* page) { m_window->show(page); }
    template <typename T> T* openDialog() const { return m_window->openDialog<T>(); }
    QPixmap grabWithDialogs() const { return m_window->grabWithDialogs(); }

    static QWidget* cellWidget(AppDataTable* table, int row, int column);

private:
    std::optional<TestWindow> m_window;
};

} // namespace zavod::test
