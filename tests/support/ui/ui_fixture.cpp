/*
 * Gives widget tests a known look and a shown window to work in. Language, direction and theme are
 * process-wide, so the fixture sets the light English look both before and after each test.
 */
#include "support/ui/ui_fixture.h"

#include "core/translations.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace zavod::test {

using namespace Qt::StringLiterals;

void useLook(ThemeBrightness brightness, const QString& language)
{
    AppTranslations::instance().setCurrentLanguage(language);
    // Only "ar" turns the layout right to left; any other code sets it back to left to right.
    QApplication::setLayoutDirection(language == u"ar"_s ? Qt::RightToLeft : Qt::LeftToRight);
    applyTheme(*qApp, AppTheme::forBrightness(brightness));
}

TestWindow::TestWindow(QSize size)
    : m_widget(std::make_unique<QWidget>())
{
    m_widget->resize(size);
    auto* layout = new QVBoxLayout(m_widget.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_widget->show();
}

TestWindow::~TestWindow()
{
    close();
}

void TestWindow::show(QWidget* page)
{
    // Adding the page to the layout makes the window its parent, so the window deletes it.
    m_widget->layout()->addWidget(page);
    page->show();
    drainEvents();
}

QPixmap TestWindow::grabWithDialogs() const
{
    QPixmap shot = m_widget->grab();
    QPainter painter(&shot);
    const QPoint origin = m_widget->mapToGlobal(QPoint(0, 0));
    // Dialogs and menus are windows of their own, painted over the window where they stand.
    for (QWidget* child : m_widget->findChildren<QWidget*>()) {
        if (child->isWindow() && child->isVisible()) {
            // Global positions are subtracted to get window coordinates: a dialog at (300, 250)
            // over a window at (100, 50) is painted at (200, 200).
            painter.drawPixmap(child->mapToGlobal(QPoint(0, 0)) - origin, child->grab());
        }
    }
    return shot;
}

void TestWindow::close()
{
    // Null after the first close, so the destructor does nothing more when a test has already
    // closed the window.
    if (m_widget) {
        m_widget.reset();
        // Dialogs and pages scheduled for deletion go before the database does.
        drainEvents();
    }
}

void UiTest::SetUp()
{
    TempHomeTest::SetUp();
    useLook(ThemeBrightness::light, u"en"_s);
}

void UiTest::TearDown()
{
    useLook(ThemeBrightness::light, u"en"_s);
    TempHomeTest::TearDown();
}

void WindowTest::SetUp()
{
    UiTest::SetUp();
    m_window = std::make_unique<QWidget>();
    m_window->resize(800, 600);
    m_window->show();
}

void WindowTest::TearDown()
{
    // The window goes first, while the services its widgets may use are still registered; the base
    // teardown empties the registry.
    m_window.reset();
    UiTest::TearDown();
}

} // namespace zavod::test
