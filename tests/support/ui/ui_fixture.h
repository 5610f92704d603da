#pragma once

#include "core/ui/theme.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

namespace zavod::test {

// The theme, the interface language and its direction, as the root application sets them.
void useLook(ThemeBrightness brightness, const QString& language);

// A shown top-level window for a test: pages go into it, dialogs open over it.
class TestWindow {
public:
    explicit TestWindow(QSize size);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    QWidget* widget() const { return m_widget.get(); }
    // Puts `page` into the window, filling it, and lets its first layout and paint requests run.
    void show(QWidget* page);
    // The newest visible dialog of type T over the window, or null.
    template <typename T> T* openDialog() const
    {
        T* found = nullptr;
        for (T* dialog : m_widget->findChildren<T*>()) {
            if (dialog->isVisible()) {
                found = dialog;
            }
        }
        return found;
    }
    // The window as the user sees it, with the dialogs and menus open over it painted in place.
    QPixmap grabWithDialogs() const;
    // Closes the window and lets the deletions it schedules run.
    void close();

private:
    std::unique_ptr<QWidget> m_widget;
};

// A widget test in the light theme, English and left to right unless the test changes them;
// the next test starts from the same state again.
class UiTest : public TempHomeTest {
protected:
    using TempHomeTest::TempHomeTest;

    void SetUp() override;
    void TearDown() override;

    static void useLook(ThemeBrightness brightness, const QString& language)
    {
        test::useLook(brightness, language);
    }
};

// A widget test with a shown 800 x 600 main window that dialogs open over.
class WindowTest : public UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<QWidget> m_window;
};

} // namespace zavod::test
