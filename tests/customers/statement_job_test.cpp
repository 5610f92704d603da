/*
 * Drives the controller's statement job from request to result, with the fixture's dialogs giving
 * queued answers in place of a user, and checks the file, the print job and the notifications that
 * come out. Each test queues its answer first and then calls generate(), since the job asks for a
 * path or a print result while it runs. SetUp books two entries for one customer, so the
 * statements have a known closing balance. Saved and printed bytes are recognised by their PDF
 * header, and where the content matters they are read back through test::PdfFile.
 */
#include "core/clock.h"
#include "core/money.h"
#include "core/translations.h"
#include "customers/statement_pdf_tools.h"
#include "customers_screen_fixture.h"
#include "data/database_service.h"
#include "data/settings_repository.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class StatementJobTest : public test::CustomersScreenTest {
protected:
    void SetUp() override
    {
        CustomersScreenTest::SetUp();
        ASSERT_TRUE(m_folder.isValid());
        // The name has spaces around it and a doubled one inside, yet the file and job names below
        // are expected to carry Ali_Hassan.
        ali = addCustomer(u"  Ali  Hassan "_s, u"0790 123 4567"_s, 20000);
        // 1500 - 500 leaves 1000, the closing balance the last test looks for. ali was copied
        // before these bookings and does not follow them.
        book(ali.id, 1500, u"adjustment"_s);
        book(ali.id, -500, u"payment"_s);
        // Drops whatever the set-up raised, so a test can count the job's own notifications from
        // zero.
        clearNotifications();
    }

    QString target(const QString& name = u"out.pdf"_s) const { return m_folder.filePath(name); }

    // Runs the job for the 30 days up to the clock's current time, which takes in the entries
    // SetUp booked, and waits for it to end, so callers can check the results on their next line.
    void generate(StatementAction action)
    {
        const QDateTime now = Clock::current().now();
        test::await(controller().generateStatement(ali, action, now.addDays(-30), now));
    }

    void setStoreName(const std::optional<QString>& name)
    {
        test::await(DatabaseService::instance().run([name](Connection& c) {
            // Removing the row first keeps two states apart: nullopt leaves no setting at all,
            // while an empty string stores a row with an empty value.
            c.remove(u"app_settings"_s, u"key = ?"_s, {u"store_name"_s});
            if (name) {
                SettingsRepository::set(c, u"store_name"_s, *name, Actor{}, nowIso());
            }
        }));
    }

    QList<Notification> successes() const
    {
        QList<Notification> found;
        for (const Notification& n : notifications()) {
            if (n.kind == NotificationKind::success) {
                found << n;
            }
        }
        return found;
    }

    Customer ali;

private:
    QTemporaryDir m_folder;
};

TEST_F(StatementJobTest, ACancelledSaveWritesAndSaysNothing)
{
    // An empty optional stands for a dialog closed without choosing a file.
    dialogs().fileAnswers.enqueue(std::nullopt);
    generate(StatementAction::save);
    ASSERT_EQ(dialogs().fileRequests.size(), 1);
    const FileRequest asked = dialogs().fileRequests.first();
    EXPECT_EQ(asked.title, trKey(u"customers.saveStatementDialog"_s));
    // The day is the local one: on 5 March 2026 the name would be
    // statement_Ali_Hassan_20260305.pdf.
    EXPECT_EQ(asked.suggestedName,
        u"statement_Ali_Hassan_"_s + Clock::current().now().toLocalTime().toString(u"yyyyMMdd"_s)
            + u".pdf"_s);
    EXPECT_TRUE(notifications().isEmpty());
    // A cancelled job ends early, and the busy flag must be down again on that path too.
    EXPECT_FALSE(controller().detailBusy.value());
}

TEST_F(StatementJobTest, AChosenPathReceivesTheStatementReplacingAnyFileThere)
{
    QFile old(target());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file");
    // Closed before the job runs, so the old text is on disk and this handle does not hold the
    // file while it is replaced.
    old.close();

    dialogs().fileAnswers.enqueue(target());
    generate(StatementAction::save);

    QFile saved(target());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("%PDF-"));
    ASSERT_EQ(successes().size(), 1);
    EXPECT_EQ(successes().first().title, trKey(u"customers.statementTitle"_s));
    EXPECT_EQ(successes().first().message, trKey(u"customers.savedToPath"_s, {{u"path"_s, target()}}));
    // Nothing but the statement is left in the folder: the temporary file took the target's place.
    EXPECT_EQ(QDir(QFileInfo(target()).path()).entryList(QDir::Files), QStringList{u"out.pdf"_s});
}

TEST_F(StatementJobTest, AnUnwritablePathIsAnErrorAndLeavesNoFile)
{
    // The parent folder does not exist, so writing fails without relying on file permissions,
    // which a privileged user would pass.
    const QString unwritable = target(u"missing-folder/out.pdf"_s);
    dialogs().fileAnswers.enqueue(unwritable);
    generate(StatementAction::save);
    EXPECT_FALSE(QFile::exists(unwritable));
    EXPECT_TRUE(successes().isEmpty());
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(notifications().first().kind, NotificationKind::error);
    EXPECT_EQ(notifications().first().title, trKey(u"customers.statementTitle"_s));
    EXPECT_TRUE(notifications().first().message.contains(unwritable))
        << qPrintable(notifications().first().message);
}

TEST_F(StatementJobTest, PrintingHandsTheBytesAndTheJobNameAndSaysSoOnlyWhenSent)
{
    struct Case {
        bool sent;
        int notices;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        // The fixture's records pile up from round to round; clearing them keeps the size checks
        // below per case.
        dialogs().printJobs.clear();
        dialogs().printedDocuments.clear();
        clearNotifications();
        dialogs().printAnswers.enqueue(c.sent);
        generate(StatementAction::print);
        // The job name is recorded in both cases, because the printer is asked before the outcome
        // is known.
        ASSERT_EQ(dialogs().printJobs, QList<QString>{u"Statement-Ali_Hassan"_s});
        EXPECT_EQ(successes().size(), c.notices);
        if (c.sent) {
            ASSERT_EQ(dialogs().printedDocuments.size(), 1);
            EXPECT_TRUE(dialogs().printedDocuments.first().startsWith("%PDF-"));
            EXPECT_EQ(successes().first().message, trKey(u"customers.sentToPrinter"_s));
        }
    }
}

TEST_F(StatementJobTest, TheStoreAndTheUserComeFromTheSettingsAndTheSession)
{
    struct Case {
        const char* name;
        std::optional<QString> storeName;
        bool signedIn;
        QString firstLine;
        QString user;
    };
    // A missing setting falls back to POS, while a stored empty name stays empty and prints no
    // store line. Without a session the user is shown as system.
    const Case cases[] = {
        {"no setting, signed out", std::nullopt, false, u"POS"_s, u"system"_s},
        {"empty setting", u""_s, true, QString(), admin.fullName},
        {"named store", u"Corner Shop"_s, true, u"Corner Shop"_s, admin.fullName},
    };
    for (const Case& c : cases) {
        setStoreName(c.storeName);
        // The first case logs out, the second therefore signs admin in again, and the third finds
        // that session still open.
        if (!c.signedIn) {
            test::await(session().logout());
        } else if (!session().isSignedIn()) {
            switchTo(u"admin"_s);
        }
        dialogs().printAnswers.enqueue(true);
        dialogs().printedDocuments.clear();
        generate(StatementAction::print);
        ASSERT_EQ(dialogs().printedDocuments.size(), 1) << c.name;
        test::PdfFile file;
        file.write(dialogs().printedDocuments.first());
        const QString text = file.text();
        const QString firstLine = text.section(u'\n', 0, 0);
        if (c.firstLine.isEmpty()) {
            // The empty store line leaves the heading first.
            EXPECT_EQ(firstLine, trKey(u"customers.pdfHeading"_s)) << c.name;
        } else {
            EXPECT_EQ(firstLine, c.firstLine) << c.name;
        }
        EXPECT_TRUE(text.contains(u" \u00B7 "_s + c.user)) << c.name << "\n" << qPrintable(text);
        if (!c.firstLine.isEmpty()) {
            EXPECT_TRUE(file.info().contains(QRegularExpression(u"Author:\\s+"_s + c.firstLine + u"\n"_s)))
                << c.name << qPrintable(file.info());
        }
    }
}

TEST_F(StatementJobTest, ThePeriodsEntriesAndBalancesReachTheDocument)
{
    dialogs().printAnswers.enqueue(true);
    generate(StatementAction::print);
    ASSERT_EQ(dialogs().printedDocuments.size(), 1);
    test::PdfFile file;
    file.write(dialogs().printedDocuments.first());
    const QString text = file.text();
    EXPECT_TRUE(text.contains(trKey(u"customers.txAdjustment"_s)));
    EXPECT_TRUE(text.contains(trKey(u"customers.txPayment"_s)));
    EXPECT_TRUE(text.contains(formatMoney(-500)));
    EXPECT_TRUE(text.contains(formatMoney(1000))); // the closing balance
}

} // namespace
} // namespace zavod
