#include "core/dialog_service.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "support/log_capture.h"
#include "support/recording_notification_sink.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class NotifyTest : public test::TempHomeTest { };

TEST_F(NotifyTest, EachKindHasItsColourAndDuration)
{
    struct Case {
        NotificationKind kind;
        QString colour;
        int durationMs;
    };
    // Errors and warnings stay for 4000 ms, the other two kinds for 2500 ms. The colour is
    // compared by QColor's name(), which gives lower-case hex, so the expected text must be lower
    // case too.
    const Case cases[] = {
        {NotificationKind::success, u"#2e7d32"_s, 2500},
        {NotificationKind::error, u"#c62828"_s, 4000},
        {NotificationKind::info, u"#27272a"_s, 2500},
        {NotificationKind::warning, u"#9a5b00"_s, 4000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(notificationStyle(c.kind).background.name(), c.colour);
        EXPECT_EQ(notificationStyle(c.kind).durationMs, c.durationMs);
    }
}

TEST_F(NotifyTest, WithoutASinkNotificationsGoToTheConsole)
{
    test::ScopedLogCapture log;
    notifyError(u"Payment"_s, u"Amount is required"_s);
    // The line is logged at info level even for an error. The size is asserted, not just expected,
    // because the next line indexes into the list.
    ASSERT_EQ(log.texts(QtInfoMsg).size(), 1);
    EXPECT_EQ(log.texts(QtInfoMsg)[0], u"Notify: Payment \u2014 Amount is required"_s);
}

TEST_F(NotifyTest, TheRegisteredSinkReceivesEveryKindInOrder)
{
    auto sink = std::make_shared<test::RecordingNotificationSink>();
    // Registered under the interface type, the one the helpers look up, not under the recording
    // class.
    services().registerPermanent<NotificationSink>(sink);
    test::ScopedLogCapture log;
    notifySuccess(u"S"_s, u"s"_s);
    notifyError(u"E"_s, u"e"_s);
    notifyInfo(u"I"_s, u"i"_s);
    notifyWarning(u"W"_s, u"w"_s);
    ASSERT_EQ(sink->shown.size(), 4);
    const NotificationKind kinds[] = {NotificationKind::success, NotificationKind::error,
        NotificationKind::info, NotificationKind::warning};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sink->shown[i].kind, kinds[i]);
    }
    EXPECT_EQ(sink->shown[3].title, u"W"_s);
    EXPECT_EQ(sink->shown[3].message, u"w"_s);
    // The sink replaces the console; a notification must not be reported in both places.
    EXPECT_TRUE(log.lines().isEmpty());
}

// Overrides the whole interface so that it can be created, but only closeTopDialog matters. The
// other methods finish at once with the answer of a cancelled dialog.
class CountingDialogs final : public DialogService {
public:
    QCoro::Task<bool> confirm(ConfirmRequest) override { co_return false; }
    QCoro::Task<std::optional<QDate>> pickDate(DateRequest) override { co_return std::nullopt; }
    QCoro::Task<std::optional<DateRange>> pickDateRange(DateRangeRequest) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickOpenFile(FileRequest) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickSaveFile(FileRequest) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickFolder(FileRequest) override { co_return std::nullopt; }
    QCoro::Task<bool> printPdf(QString, PdfBuilder) override { co_return false; }
    void closeTopDialog() override { ++closed; }

    int closed = 0;
};

TEST_F(NotifyTest, CloseDialogAsksTheDialogServiceAndIsHarmlessWithoutOne)
{
    // No dialog service exists yet, so this call must do nothing. That is why three calls give a
    // count of two.
    closeDialog();
    auto dialogs = std::make_shared<CountingDialogs>();
    services().registerPermanent<DialogService>(dialogs);
    closeDialog();
    closeDialog();
    EXPECT_EQ(dialogs->closed, 2);
}

} // namespace
} // namespace zavod
