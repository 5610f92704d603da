/*
 * Drives the real backup controller and service through a run of screen states and saves the
 * window as a PNG at each one, once per language. The fixture supplies the signed-in owner, the
 * window and a dialog service that answers from a queue and records what it was asked. Those
 * recorded requests are then replayed into real dialogs, so the pictures carry the texts the
 * controller produced. Each change of window size or user goes through openPage, which builds a
 * new controller and page.
 */
#include "backup_ui_fixture.h"
#include "core/ui/confirm_dialog.h"
#include "support/database_gate.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

// Pictures of the backup screen and its confirmations for a person to look at, written to
// /tmp/zavod_backup/. A program of its own, built with the suites but not run by CTest.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_backup"_s;

class BackupGallery : public test::BackupUiTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        BackupUiTest::SetUp();
        QDir().mkpath(kFolder);
        // Must follow the base SetUp, which sets light and English and would otherwise undo the
        // language of the parameter.
        test::useLook(ThemeBrightness::light, language());
    }
    QString language() const { return QString::fromLatin1(GetParam()); }
    void save(const QString& name)
    {
        // Pending events run first, so the picture shows the state the caller has just set up.
        test::drainEvents();
        const QString path = kFolder + u'/' + name + u'_' + language() + u".png"_s;
        // A failed ASSERT leaves only this helper, so the test goes on to its remaining pictures.
        // With the name "wide" and the language "en" the path is /tmp/zavod_backup/wide_en.png.
        ASSERT_TRUE(grab().save(path)) << path.toStdString();
    }
    void addBackups()
    {
        writeShopFixture();
        // Through the screen's own service, so that the status card shows the last one.
        for (int i = 0; i < 4; ++i) {
            test::await(registered->backupNow());
        }
    }
    void confirmDialogs(const QString& prefix, const QList<ConfirmRequest>& requests)
    {
        // Numbers the pictures from 1 in the order the questions were asked, for example
        // restore_confirm1_en.png.
        int n = 1;
        for (const ConfirmRequest& request : requests) {
            auto* dialog = new ConfirmDialog(request, IconGlyph::warning, window());
            dialog->show();
            save(prefix + QString::number(n++));
            // Closed before the next request is shown, so that each picture holds one dialog.
            dialog->close();
            dialog->deleteLater();
            test::drainEvents();
        }
    }
};

TEST_P(BackupGallery, Screens)
{
    openPage(QSize(1280, 800));
    save(u"empty"_s);
    addBackups();
    openPage(QSize(1600, 900));
    save(u"wide"_s);
    openPage(QSize(1100, 800));
    save(u"narrow"_s);

    openPage(QSize(1600, 900));
    // Two acceptances are queued so that the restore flow can get past a first question to a
    // second. Leftover answers are cleared because the queue is read in order.
    dialogs->confirmAnswers.clear();
    dialogs->confirmAnswers.enqueue(true);
    dialogs->confirmAnswers.enqueue(true);
    test::await(controller->confirmRestore(controller->backups.value().first()));
    confirmDialogs(u"restore_confirm"_s, dialogs->confirmRequests);
    // Without this the restore questions would be drawn again among the delete_confirm pictures.
    dialogs->confirmRequests.clear();
    dialogs->confirmAnswers.clear();
    // Declining still records the question, which is all the picture needs.
    dialogs->confirmAnswers.enqueue(false);
    test::await(controller->deleteBackup(controller->backups.value().first()));
    confirmDialogs(u"delete_confirm"_s, dialogs->confirmRequests);

    std::optional<test::DatabaseGate> gate;
    // The gate holds the database work back, so the backup started next is still running when its
    // picture is taken.
    gate.emplace();
    QCoro::Task<> running = controller->backupNow();
    save(u"backup_running"_s);
    // Has to come before the await, since the backup cannot finish while the gate is closed.
    gate->open();
    test::await(std::move(running));

    signIn(u"mona"_s);
    openPage(QSize(1280, 800));
    save(u"restricted"_s);
}

TEST_P(BackupGallery, Dark)
{
    test::useLook(ThemeBrightness::dark, language());
    // Made before the page opens, so that its first load already finds the backups.
    addBackups();
    openPage(QSize(1600, 900));
    save(u"wide_dark"_s);
}

INSTANTIATE_TEST_SUITE_P(Languages, BackupGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
