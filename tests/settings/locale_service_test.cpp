/*
 * Tests that the interface language follows the stored locale setting and falls back to English
 * for anything unsupported. The fixture registers an event bus and records its events from SetUp
 * on, so the tests can compare what the service shows, what AppTranslations uses, what is stored
 * and what was announced.
 */
#include "core/change_event_bus.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "settings/locale_service.h"
#include "support/event_recorder.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class LocaleServiceTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        bus = &services().registerPermanent(std::make_shared<ChangeEventBus>());
        events.listen(*bus);
    }

    QList<DataChangeEvent> settingsEvents() const { return events.of(DataDomain::settings); }

    ChangeEventBus* bus = nullptr;
    test::EventRecorder events;
    SettingsRepository settings;
};

TEST(SupportedLanguages, OnlyEnglishAndArabicExactly)
{
    EXPECT_EQ(supportedLanguages(), (QStringList{u"en"_s, u"ar"_s}));
    EXPECT_EQ(normalizeLanguage(u"ar"_s), u"ar"_s);
    // The match is case-sensitive, so "AR" falls back to English.
    EXPECT_EQ(normalizeLanguage(u"AR"_s), u"en"_s);
    EXPECT_EQ(normalizeLanguage(u"fr"_s), u"en"_s);
}

TEST_F(LocaleServiceTest, AnUnsupportedStoredValueStartsInEnglishAndIsKept)
{
    test::await(settings.set(u"locale"_s, u"fr"_s));
    // Drops what the preparing write announced, so the empty list below speaks for init() alone.
    events.clear();
    LocaleService service;
    test::await(service.init());
    EXPECT_EQ(service.languageCode.value(), u"en"_s);
    EXPECT_EQ(AppTranslations::instance().currentLanguage(), u"en"_s);
    // The fallback stays in memory: the stored "fr" is not overwritten.
    EXPECT_EQ(test::await(settings.get(u"locale"_s)), u"fr"_s);
    EXPECT_TRUE(settingsEvents().isEmpty());
}

TEST_F(LocaleServiceTest, SwitchingWritesTheSettingAndAnnouncesItTwice)
{
    LocaleService service;
    test::await(service.init());
    test::await(service.setLanguage(u"en"_s));
    test::await(service.setLanguage(u"de"_s)); // normalised to the current English
    EXPECT_TRUE(settingsEvents().isEmpty());

    test::await(service.setLanguage(u"ar"_s));
    EXPECT_EQ(service.languageCode.value(), u"ar"_s);
    EXPECT_EQ(AppTranslations::instance().currentLanguage(), u"ar"_s);
    EXPECT_EQ(test::await(settings.get(u"locale"_s)), u"ar"_s);
    const DataChangeEvent expected{DataDomain::settings, u"settings.update"_s, u"locale"_s};
    // One switch gives two equal events; the whole list is compared, so one or three would fail.
    EXPECT_EQ(settingsEvents(), (QList<DataChangeEvent>{expected, expected}));
}

} // namespace
} // namespace zavod
