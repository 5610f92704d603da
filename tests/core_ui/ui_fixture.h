#pragma once

#include "core/translations.h"
#include "core/ui/theme.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QWidget>

#include <memory>

namespace zavod::test {

// The theme, the interface language and its direction, as the root application sets them.
inline void useLook(ThemeBrightness brightness, const QString& language)
{
    AppTranslations::instance().setCurrentLanguage(language);
    QApplication::setLayoutDirection(language == QStringLiteral("ar") ? Qt::RightToLeft : Qt::LeftToRight);
    applyTheme(*qApp, AppTheme::forBrightness(brightness));
}

// A widget test in the light theme, English and left to right unless the test changes them;
// the next test starts from the same state again.
class UiTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useLook(ThemeBrightness::light, QStringLiteral("en"));
    }

    void TearDown() override
    {
        useLook(ThemeBrightness::light, QStringLiteral("en"));
        TempHomeTest::TearDown();
    }

    static void useLook(ThemeBrightness brightness, const QString& language)
    {
        test::useLook(brightness, language);
    }
};

// A widget test with a shown main window that dialogs open over.
class WindowTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_window->show();
    }

    void TearDown() override
    {
        m_window.reset();
        UiTest::TearDown();
    }

    std::unique_ptr<QWidget> m_window;
};

} // namespace zavod::test
