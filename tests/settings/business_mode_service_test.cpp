/*
 * Checks how stored settings text becomes a business mode or a checkout mode, and how a live
 * service follows its setting. The parsing tests are plain tables and need no fixture. The service
 * tests put the event bus and the service in the registry, write through SettingsRepository and
 * wait for the mode to change. The last one lets a reload finish after its service has been
 * released.
 */
#include "core/service_registry.h"
#include "data/business_mode_service.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The flag is set after the awaited task returns, so a task that throws leaves it false. done is a
// plain pointer and must outlive the coroutine.
QCoro::Task<> markDone(QCoro::Task<> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

TEST(BusinessMode, ParsesStoredTexts)
{
    // Outer spaces and case are ignored; missing, empty and unknown text such as "shop" falls back
    // to cafe.
    const std::pair<std::optional<QString>, const char*> cases[] = {
        {std::nullopt, "cafe"},
        {u""_s, "cafe"},
        {u"shop"_s, "cafe"},
        {u" Retail "_s, "retail"},
        {u"RESTAURANT"_s, "restaurant"},
        {u"cafe"_s, "cafe"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseBusinessMode(text), QString::fromLatin1(expected))
            << text.value_or(u"<none>"_s).toStdString();
    }
    EXPECT_TRUE(isCafeBusinessMode(u"restaurant"_s));
    EXPECT_FALSE(isCafeBusinessMode(u"retail"_s));
}

TEST(CheckoutMode, ParsesStoredTexts)
{
    // The underscore form is the one that counts: "selectPayment", the enumerator's own spelling,
    // falls back to direct.
    const std::pair<std::optional<QString>, CheckoutMode> cases[] = {
        {u"select_payment"_s, CheckoutMode::selectPayment},
        {u" SELECT_PAYMENT "_s, CheckoutMode::selectPayment},
        {u"selectPayment"_s, CheckoutMode::direct},
        {u"direct"_s, CheckoutMode::direct},
        {u""_s, CheckoutMode::direct},
        {std::nullopt, CheckoutMode::direct},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseCheckoutMode(text), expected) << text.value_or(u"<none>"_s).toStdString();
    }
}

class BusinessModeServiceTest : public test::TempHomeTest { };

TEST_F(BusinessModeServiceTest, WithoutTheServiceCafeFeaturesAreOff)
{
    EXPECT_FALSE(cafeFeaturesEnabled());
}

TEST_F(BusinessModeServiceTest, FollowsTheSettingWithoutARestart)
{
    auto& bus = services().registerPermanent(std::make_shared<ChangeEventBus>());
    bus.setDebounceInterval(std::chrono::milliseconds(0));
    auto& service = services().registerPermanent(std::make_shared<BusinessModeService>());
    test::await(service.init());
    EXPECT_EQ(service.mode.value(), u"cafe"_s); // the first-run value
    EXPECT_TRUE(cafeFeaturesEnabled());

    SettingsRepository settings;
    test::await(settings.set(u"business_mode"_s, u" Retail "_s));
    // A finished set() does not mean the service has read the new value yet, so the test polls for
    // it.
    EXPECT_TRUE(test::waitFor([&service] { return service.mode.value() == u"retail"_s; }));
    EXPECT_FALSE(cafeFeaturesEnabled());

    test::await(settings.set(u"business_mode"_s, u"restaurant"_s));
    EXPECT_TRUE(test::waitFor([&service] { return service.mode.value() == u"restaurant"_s; }));
    EXPECT_TRUE(cafeFeaturesEnabled());
}

// A settings event heard at the end of the program can start a reload that answers after the
// service has gone; the answer must write nothing (the sanitizer build catches a write).
TEST_F(BusinessModeServiceTest, AReloadAnsweringAfterTheServiceWentWritesNothing)
{
    auto service = std::make_shared<BusinessModeService>();
    bool answered = false;
    // QCoro tasks start eagerly, so reload() is already under way when reset() drops the test's
    // reference to the service.
    QCoro::Task<> reload = markDone(service->reload(), &answered);
    service.reset();
    EXPECT_TRUE(test::waitFor([&answered] { return answered; }));
}

} // namespace
} // namespace zavod
