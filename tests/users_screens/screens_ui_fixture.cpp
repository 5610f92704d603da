#include "screens_ui_fixture.h"

#include <QPainter>
#include <QVBoxLayout>

namespace zavod::test {

void ScreensUiTest::SetUp()
{
    ScreensTest::SetUp();
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 760);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_window->show();
}

void ScreensUiTest::TearDown()
{
    m_window.reset();
    // Dialogs and pages scheduled for deletion go before the database does.
    spinEventLoop(10);
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    ScreensTest::TearDown();
}

void ScreensUiTest::show(QWidget* page)
{
    m_window->layout()->addWidget(page);
    page->show();
    spinEventLoop(10);
}

QPixmap ScreensUiTest::grabWithDialogs() const
{
    QPixmap shot = m_window->grab();
    QPainter painter(&shot);
    const QPoint origin = m_window->mapToGlobal(QPoint(0, 0));
    // Dialogs and menus are windows of their own, painted over the window where they stand.
    for (QWidget* child : m_window->findChildren<QWidget*>()) {
        if (child->isWindow() && child->isVisible()) {
            painter.drawPixmap(child->mapToGlobal(QPoint(0, 0)) - origin, child->grab());
        }
    }
    return shot;
}

} // namespace zavod::test
