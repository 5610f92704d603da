/*
 * Builds the base fixture first, then a light, English look and a 1280 × 800 window, and undoes
 * them in reverse, so the window is gone before the base teardown.
 */
#include "till_dialog_fixture.h"

#include "core/ui/app_dialog.h"

#include <QTest>

namespace zavod::test {

using namespace Qt::StringLiterals;

void TillDialogTest::SetUp()
{
    CheckoutTest::SetUp();
    useLook(ThemeBrightness::light, u"en"_s);
    m_window.emplace(QSize(1280, 800));
    m_window->show(new QWidget);
}

void TillDialogTest::TearDown()
{
    m_window.reset();
    useLook(ThemeBrightness::light, u"en"_s);
    CheckoutTest::TearDown();
}

void TillDialogTest::clickOutside(QDialog* dialog)
{
    auto* themed = qobject_cast<AppDialog*>(dialog);
    // Without a scrim the click goes to the window itself.
    QWidget* target = themed && themed->scrim() ? themed->scrim() : m_window->widget();
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(8, 8));
    drainEvents();
}

} // namespace zavod::test
