#pragma once

#include "backup/backup_controller.h"
#include "backup/restore_fixture.h"
#include "backup/ui/backup_page.h"
#include "core/router.h"
#include "support/recording_notification_sink.h"
#include "support/scripted_dialog_service.h"
#include "support/ui/ui_fixture.h"

#include <QPixmap>
#include <QSize>

#include <memory>
#include <optional>

namespace zavod::test {

// The restore fixture with the screen's services (notifications, scripted dialogs, the backup
// service, a router), the owner signed in, and a shown window that the backup page lives in, in
// the light theme and English unless the test changes them.
class BackupUiTest : public RestoreTest {
public:
    void SetUp() override;
    void TearDown() override;

    void signIn(const QString& username);
    // A new controller and page in the window, sized `size`, with its first loads done.
    BackupPage* openPage(QSize size = QSize(1280, 800));
    void settle();
    QPixmap grab() const { return m_window->grabWithDialogs(); }
    QWidget* window() const { return m_window->widget(); }

    RecordingNotificationSink* notifications = nullptr;
    ScriptedDialogService* dialogs = nullptr;
    BackupService* registered = nullptr;
    std::unique_ptr<BackupController> controller;
    BackupPage* page = nullptr;

private:
    std::shared_ptr<Router> m_router;
    std::optional<TestWindow> m_window;
};

} // namespace zavod::test
