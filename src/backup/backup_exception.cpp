/*
 * Builds the failure texts that backup and restore show to the user, and shortens foreign error
 * texts to fit inside them. Each factory hands one helper a translation key, an English fallback
 * with @ placeholders and the values for them, so the wording is settled when the exception is
 * made, not when it is shown. The factories pass names and details on as they get them; shortening
 * a detail is the caller's part.
 */
#include "backup/backup_exception.h"

#include "core/translations.h"

#include <QRegularExpression>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaxDetailLength = 160;

BackupException translated(const QString& key, const QString& english, const TrParams& params)
{
    return BackupException(trWithFallback(key, english, params));
}

} // namespace

BackupException BackupException::backupFailed(const QString& detail)
{
    return translated(u"backup.failure.backupFailed"_s, u"The backup could not be created: @detail"_s,
        {{u"detail"_s, detail}});
}

BackupException BackupException::notBackup(const QString& name)
{
    return translated(u"backup.failure.notBackup"_s,
        u"\"@name\" is not a ZAVOD POS backup file. Nothing was changed."_s, {{u"name"_s, name}});
}

BackupException BackupException::damaged(const QString& name, const QString& detail)
{
    return translated(u"backup.failure.damaged"_s,
        u"\"@name\" is damaged and cannot be restored (@detail). Nothing was changed."_s,
        {{u"name"_s, name}, {u"detail"_s, detail}});
}

BackupException BackupException::notPosData(const QString& name)
{
    return translated(u"backup.failure.notPosData"_s,
        u"\"@name\" is a database file, but it does not hold ZAVOD POS data. Nothing was changed."_s,
        {{u"name"_s, name}});
}

BackupException BackupException::newerVersion(const QString& name)
{
    return translated(u"backup.failure.newerVersion"_s,
        u"\"@name\" was made by a newer version of ZAVOD POS. Update this app, then restore it. Nothing was "
        u"changed."_s,
        {{u"name"_s, name}});
}

BackupException BackupException::restoreInProgress()
{
    return translated(u"backup.failure.restoreInProgress"_s,
        u"A restore is in progress \u2014 try again when it has finished."_s, {});
}

BackupException BackupException::restoreFailed(const QString& detail)
{
    return translated(u"backup.failure.restoreFailed"_s, u"The restore could not be completed: @detail"_s,
        {{u"detail"_s, detail}});
}

BackupException BackupException::fileMissing(const QString& name)
{
    return translated(
        u"backup.failure.fileMissing"_s, u"The backup file \"@name\" was not found."_s, {{u"name"_s, name}});
}

// Cuts at the line break first and by length second, so later lines do not count towards the
// limit. A text that starts with a line break comes out empty.
QString backupErrorDetail(const QString& text)
{
    QString line = text;
    const qsizetype end = line.indexOf(QRegularExpression(u"[\r\n]"_s));
    if (end >= 0) {
        line.truncate(end);
    }
    // Lengths are UTF-16 units. Of 200 units the first 160 stay and the ellipsis makes 161; if the
    // 160th opens a surrogate pair, 159 stay.
    if (line.size() > kMaxDetailLength) {
        // Never half a character: a pair of UTF-16 units stays whole or goes.
        const qsizetype keep
            = line.at(kMaxDetailLength - 1).isHighSurrogate() ? kMaxDetailLength - 1 : kMaxDetailLength;
        line = line.left(keep) + u'\u2026';
    }
    return line;
}

QString backupErrorDetail(const std::exception& error)
{
    // An AppException holds its text as a QString in message(); for other exceptions what() is
    // read as UTF-8.
    if (const auto* app = dynamic_cast<const AppException*>(&error)) {
        return backupErrorDetail(app->message());
    }
    return backupErrorDetail(QString::fromUtf8(error.what()));
}

} // namespace zavod
