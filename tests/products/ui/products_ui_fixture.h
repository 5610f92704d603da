#pragma once

#include "../products_screen_fixture.h"
#include "support/ui/ui_fixture.h"

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace zavod::test {

// A products screen test with a shown window that pages live in and dialogs open over, in the
// light theme and English unless the test changes them. Retail mode (the expiry chips shown)
// unless `useCafeMode` is called before the page is built.
class ProductsUiTest : public ProductsScreenTest {
public:
    void SetUp() override;
    void TearDown() override;

    QWidget* window() const { return m_window->widget(); }
    void show(QWidget* page) { m_window->show(page); }
    template <typename T> T* openDialog() const { return m_window->openDialog<T>(); }
    QPixmap grabWithDialogs() const { return m_window->grabWithDialogs(); }
    void useCafeMode(bool cafe);

private:
    std::optional<TestWindow> m_window;
};

} // namespace zavod::test
