/*
 * Exercises the functions that turn a time into a backup name and back, read the backup frequency,
 * place and check the paths of embedded files, and shorten error texts, and then the messages of
 * BackupException. Most tests walk a table of inputs and expected results, in a loop or through
 * test::expectEach, so a changed rule shows up as a changed row. The free-name test needs a real
 * temporary folder because it depends on what already exists on disk. The message test switches
 * the language of a shared translations object and has to put it back.
 */
#include "backup/backup_exception.h"
#include "backup/backup_file.h"
#include "core/translations.h"
#include "support/table_cases.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(BackupFileNameTest, OnlyTheExactPatternIsABackupAndItsTimeIsReadBackAsLocalTime)
{
    // The whole name has to match, case included: eight digits, an underscore and six digits
    // between the fixed parts. The row ending in a newline matters because a regular expression's
    // "$" also matches just before a final newline. std::nullopt covers two cases: a name off the
    // pattern, and digits in the right places that form no date or time.
    const std::pair<QString, std::optional<QDateTime>> cases[] = {
        {u"pos_backup_20260314_090507.db"_s, QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7), Qt::LocalTime)},
        {u"pos_backup_20261231_235959.db"_s,
            QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59), Qt::LocalTime)},
        {u"pos_backup_20260101_000000.db.bak"_s, std::nullopt},
        {u"POS_BACKUP_20260101_000000.db"_s, std::nullopt},
        {u"pos_backup_20260101_000000.DB"_s, std::nullopt},
        {u"pos_backup_20260101_000000.db\n"_s, std::nullopt},
        {u"xpos_backup_20260101_000000.db"_s, std::nullopt},
        {u"pos_backup_2026011_000000.db"_s, std::nullopt},
        {u"pos_backup_20260101_0000000.db"_s, std::nullopt},
        // Arabic-Indic digits are digits, but no backup name has them.
        {u"pos_backup_\u0662\u0660\u0662\u0666\u0660\u0661\u0660\u0661_000000.db"_s, std::nullopt},
        {u"notes.txt"_s, std::nullopt},
        // The pattern holds but no such moment exists.
        {u"pos_backup_20261301_000000.db"_s, std::nullopt},
        {u"pos_backup_20260230_000000.db"_s, std::nullopt},
        {u"pos_backup_20260101_246000.db"_s, std::nullopt},
    };
    // The rows share one assertion, so the name is printed to tell which of them failed.
    for (const auto& [name, time] : cases) {
        EXPECT_EQ(parseBackupTime(name), time) << name.toStdString();
    }
    // The name check looks at the shape alone: month 13 passes here while parseBackupTime returns
    // nothing for it. Code that accepts a name this way must still be ready for a missing time.
    EXPECT_TRUE(isBackupFileName(u"pos_backup_20261301_000000.db"_s));
    EXPECT_FALSE(isBackupFileName(u"pos_backup_20260101_000000.db.bak"_s));
}

TEST(BackupFileNameTest, ANameIsTheLocalTimeToTheSecondAndMovesOnWhileTaken)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The 999 milliseconds show that the fraction is dropped, not rounded: 09:05:07.999 gives
    // 090507, not 090508.
    const QDateTime time(QDate(2026, 3, 14), QTime(9, 5, 7, 999), Qt::LocalTime);
    EXPECT_EQ(backupFileName(time), u"pos_backup_20260314_090507.db"_s);
    // The same moment expressed in UTC must give the same name, so the time is turned into local
    // time before it is formatted.
    EXPECT_EQ(backupFileName(time.toUTC()), u"pos_backup_20260314_090507.db"_s);

    EXPECT_EQ(freeBackupFileName(folder.path(), time), u"pos_backup_20260314_090507.db"_s);
    // The taken names are consecutive seconds: files at 07 and 08, then a folder at 09 and a link
    // at 10.
    for (const QString& taken : {u"pos_backup_20260314_090507.db"_s, u"pos_backup_20260314_090508.db"_s}) {
        QFile file(folder.filePath(taken));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder or a dangling link takes a name as much as a file does.
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"pos_backup_20260314_090509.db"_s));
    // Nothing named "gone" exists, so the link dangles. QFileInfo::exists follows links and
    // reports false for such a one, so a search relying on it alone would offer 090510.
    ASSERT_TRUE(QFile::link(folder.filePath(u"gone"_s), folder.filePath(u"pos_backup_20260314_090510.db"_s)));
    // Starting from 07, the search steps over 07, 08, 09 and 10 and settles on 11, the first
    // second with no entry of any kind.
    EXPECT_EQ(freeBackupFileName(folder.path(), time), u"pos_backup_20260314_090511.db"_s);
    // Across midnight and the year's end.
    EXPECT_EQ(
        freeBackupFileName(folder.path(), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59), Qt::LocalTime)),
        u"pos_backup_20261231_235959.db"_s);
}

TEST(BackupFileNameTest, FrequencyIsTrimmedAndLowerCasedAndAnythingElseIsDaily)
{
    // Blanks are removed at the ends but not inside, so " Weekly " is weekly while "week ly" is an
    // unknown word. Unknown and empty texts fall back to daily instead of failing.
    const std::pair<QString, BackupFrequency> cases[] = {
        {u"daily"_s, BackupFrequency::daily},
        {u" Weekly "_s, BackupFrequency::weekly},
        {u"MONTHLY"_s, BackupFrequency::monthly},
        {u"yearly"_s, BackupFrequency::daily},
        {u""_s, BackupFrequency::daily},
        {u"week ly"_s, BackupFrequency::daily},
    };
    test::expectEach([](const QString& text) { return parseBackupFrequency(text); }, cases);
    // The intervals are fixed lengths, not calendar steps: a week is 7 x 86,400 = 604,800 seconds
    // and a month is always 30 x 86,400 = 2,592,000, whatever the month.
    EXPECT_EQ(backupInterval(BackupFrequency::daily), std::chrono::seconds(86'400));
    EXPECT_EQ(backupInterval(BackupFrequency::weekly), std::chrono::seconds(604'800));
    EXPECT_EQ(backupInterval(BackupFrequency::monthly), std::chrono::seconds(2'592'000));
}

TEST(BackupFileNameTest, ALogoSitsUnderItsKindWithItsExtensionOnlyWhenThatIsShortAndPlain)
{
    // The extension is what follows the last dot of the file name, lower-cased. Both slashes
    // separate folders, so the dot in "Shop.v2" does not count. A leading dot starts a hidden
    // name, not an extension. An accented letter, eleven letters or nothing after the dot leave
    // the path without an extension.
    const std::pair<QString, QString> cases[] = {
        {u"D:\\Shop\\Logo.PNG"_s, u"branding/store_logo.png"_s},
        {u"/home/shop/logo.jpeg"_s, u"branding/store_logo.jpeg"_s},
        {u"/home/shop/receiptlogo"_s, u"branding/store_logo"_s},
        {u"/home/shop/logo.tar.gz"_s, u"branding/store_logo.gz"_s},
        {u"/home/shop/logo.j\u00e9pg"_s, u"branding/store_logo"_s},
        {u"/home/shop/logo.abcdefghijk"_s, u"branding/store_logo"_s},
        {u"/home/shop/logo."_s, u"branding/store_logo"_s},
        {u"/home/shop/.hidden"_s, u"branding/store_logo"_s},
        {u"C:\\Shop.v2\\logo"_s, u"branding/store_logo"_s},
    };
    test::expectEach([](const QString& source) { return logoBackupPath(u"store_logo"_s, source); }, cases);
}

TEST(BackupFileNameTest, OnlyAPlainPictureOrALogoOfItsOwnKindIsAnEmbeddedPathToTrust)
{
    // A path is judged together with its kind: "branding/store_logo.png" holds for store_logo and
    // is refused for product_image.
    struct Case {
        QString kind;
        QString path;
        bool valid;
    };
    // A picture must be one plain name directly under product_images/, so subfolders, "..",
    // backslashes, a drive colon, a leading space and an empty name are refused. A logo must carry
    // its own kind as its name, with an optional lower-case extension, which is the form
    // logoBackupPath produces. An unknown kind is refused even when its path has the form of a
    // logo.
    const Case cases[] = {
        {u"product_image"_s, u"product_images/a.jpg"_s, true},
        {u"product_image"_s, u"product_images/../../pos.db"_s, false},
        {u"product_image"_s, u"product_images/a\\b.jpg"_s, false},
        {u"product_image"_s, u"product_images/sub/a.jpg"_s, false},
        {u"product_image"_s, u"product_images/."_s, false},
        {u"product_image"_s, u"product_images/"_s, false},
        {u"product_image"_s, u"product_images/ a.jpg"_s, false},
        {u"product_image"_s, u"product_images/C:a.jpg"_s, false},
        {u"product_image"_s, u"branding/store_logo.png"_s, false},
        {u"store_logo"_s, u"branding/store_logo.png"_s, true},
        {u"store_logo"_s, u"branding/store_logo"_s, true},
        {u"receipt_logo"_s, u"branding/receipt_logo.jpeg"_s, true},
        {u"store_logo"_s, u"branding/receipt_logo.png"_s, false},
        {u"store_logo"_s, u"branding/store_logo.png/../x"_s, false},
        {u"store_logo"_s, u"branding/store_logo.PNG"_s, false},
        {u"store_logo"_s, u"branding/store_logo.png\n"_s, false},
        {u"store_logo"_s, u"product_images/a.jpg"_s, false},
        {u"font"_s, u"branding/font"_s, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidEmbeddedPath(c.kind, c.path), c.valid)
            << c.kind.toStdString() << " " << c.path.toStdString();
    }
}

TEST(BackupFileNameTest, AnErrorDetailIsItsFirstLineCutAt160Characters)
{
    const QString long500 = QString(500, u'x');
    // The ellipsis comes on top of the 160 characters, so a cut text is 161 long while one of
    // exactly 160 stays as it is. The emoji takes two UTF-16 units, the 160th and 161st; cutting
    // between them would leave half a character, so the cut moves back to 159.
    const std::pair<QString, QString> cases[] = {
        {u"disk full"_s, u"disk full"_s},
        {long500, QString(160, u'x') + u'\u2026'},
        {QString(160, u'y'), QString(160, u'y')},
        {u"first line\nsecond line"_s, u"first line"_s},
        {u"first\r\nsecond"_s, u"first"_s},
        {u"\nafter"_s, u""_s},
        // A character outside the basic plane is never cut in half.
        {QString(159, u'z') + u"\U0001F600tail"_s, QString(159, u'z') + u'\u2026'},
    };
    test::expectEach([](const QString& text) { return backupErrorDetail(text); }, cases);
    // For a standard exception the detail comes from its what() text and follows the same
    // first-line rule.
    EXPECT_EQ(
        backupErrorDetail(std::runtime_error("no such table: users\nat line 3")), u"no such table: users"_s);
    EXPECT_EQ(backupErrorDetail(BackupException(u"shown text"_s)), u"shown text"_s);
}

// The interface language as a home of its own sets it: English.
using BackupTextsTest = test::TempHomeTest;

TEST_F(BackupTextsTest, FailureTextsComeFromTheTablesWithTheirParametersInTheLanguageOfTheMoment)
{
    // Each message is built and read while this table is being filled, so the language has to be
    // English by then; changing it afterwards does not touch the stored strings.
    const std::pair<QString, QString> english[] = {
        {BackupException::backupFailed(u"disk full"_s).message(),
            u"The backup could not be created: disk full"_s},
        {BackupException::notBackup(u"a.db"_s).message(),
            u"\"a.db\" is not a ZAVOD POS backup file. Nothing was changed."_s},
        {BackupException::damaged(u"a.db"_s, u"files"_s).message(),
            u"\"a.db\" is damaged and cannot be restored (files). Nothing was changed."_s},
        {BackupException::notPosData(u"a.db"_s).message(),
            u"\"a.db\" is a database file, but it does not hold ZAVOD POS data. Nothing was changed."_s},
        {BackupException::newerVersion(u"a.db"_s).message(),
            u"\"a.db\" was made by a newer version of ZAVOD POS. Update this app, then restore it. Nothing "
            u"was "
            u"changed."_s},
        {BackupException::restoreInProgress().message(),
            u"A restore is in progress \u2014 try again when it has finished."_s},
        {BackupException::fileMissing(u"a.db"_s).message(), u"The backup file \"a.db\" was not found."_s},
    };
    for (const auto& [shown, expected] : english) {
        EXPECT_EQ(shown, expected);
    }
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    EXPECT_EQ(BackupException::damaged(u"a.db"_s, u"files"_s).message(),
        u"\"a.db\" تالف ولا يمكن استعادته (files). لم يتغيّر شيء."_s);
    // The full wording is left open here: the parameter must close the sentence, and the sentence
    // must no longer be the English one.
    EXPECT_TRUE(BackupException::backupFailed(u"disk full"_s).message().endsWith(u": disk full"_s));
    EXPECT_FALSE(BackupException::backupFailed(u"disk full"_s).message().startsWith(u"The backup"_s));
    // The translations object is shared through instance(), so the language is put back for
    // whatever runs next. The checks above are EXPECTs, which do not leave the test, so a failing
    // one cannot skip this line.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
}

} // namespace
} // namespace zavod
