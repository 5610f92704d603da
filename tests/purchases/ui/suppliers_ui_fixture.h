#pragma once

#include "purchases/suppliers_screen_fixture.h"
#include "support/ui/ui_fixture.h"

#include <QPixmap>
#include <QSize>
#include <QWidget>

#include <optional>

namespace zavod {
class ScannerInputService;
class SuppliersView;
} // namespace zavod

namespace zavod::test {

// The suppliers fixture with a shown 1280 x 800 window that pages live in and dialogs open over,
// in the light theme and English unless the test changes them, and a barcode scanner detector.
class SuppliersUiTest : public SuppliersScreenTest {
public:
    void SetUp() override;
    void TearDown() override;

    QWidget* window() const { return m_window->widget(); }
    void show(QWidget* page) { m_window->show(page); }
    template <typename T> T* openDialog() const { return m_window->openDialog<T>(); }
    QPixmap grabWithDialogs() const { return m_window->grabWithDialogs(); }
    ScannerInputService& scanner() { return *m_scanner; }

    // The screen in the window with its first page loaded.
    SuppliersView* showView();
    // Selects `supplier` and lets the panel draw it.
    void select(const Supplier& supplier);

    // Presses the primary button of `dialog` and waits until it has settled: closed, or open
    // again with its buttons back.
    template <typename D> void pressSave(QPointer<D>& dialog)
    {
        dialog->primaryButton()->click();
        ASSERT_TRUE(waitFor([&] { return !dialog || !dialog->isSaving(); }));
        drainEvents();
    }

private:
    std::optional<TestWindow> m_window;
    ScannerInputService* m_scanner = nullptr;
};

} // namespace zavod::test
