/*
 * Runs the backup screen: it keeps the list, the schedule form and the progress flags as
 * observable state, and carries out each action as a coroutine over the backup service, the
 * settings and the dialogs. Actions that change stored data check the permission, do their work
 * inside guard and then bring the state up to date. The controller may be destroyed while a
 * coroutine waits, so a QPointer taken beforehand is tested before members are used again. open
 * starts the first loads and follows settings changes until close or destruction.
 */
#include "backup/backup_controller.h"

#include "backup/backup_exception.h"
#include "backup/backup_service.h"
#include "core/async.h"
#include "core/change_event_bus.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/router.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "users/controller_session.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <array>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kJustNowSeconds = 45;
constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
constexpr qint64 kUnit = 1024;

// The order in which a restore tells every part of the program to reload.
constexpr std::array kRestoreDomains{
    DataDomain::products,
    DataDomain::categories,
    DataDomain::sales,
    DataDomain::returns,
    DataDomain::heldOrders,
    DataDomain::customers,
    DataDomain::suppliers,
    DataDomain::purchases,
    DataDomain::expenses,
    DataDomain::stock,
    DataDomain::shifts,
    DataDomain::users,
    DataDomain::settings,
    DataDomain::audit,
    DataDomain::tables,
    DataDomain::orders,
    DataDomain::waiters,
    DataDomain::calls,
};

// The throwing form of the permission check, used inside guarded work so that the right is tested
// again just before the change is made. No session service counts as no permission.
void requireManageBackups()
{
    const SessionService* session = findSessionService();
    if (!session) {
        throw PermissionDeniedException(permissionName(Permission::manageBackups));
    }
    session->requirePermission(Permission::manageBackups);
}

QString countText(const QString& key, qint64 count)
{
    return trKey(key, {{u"count"_s, QString::number(count)}});
}

// Clamped while still 64-bit, so that a huge stored number cannot wrap when it is narrowed to int.
int clampRetention(qint64 value)
{
    return static_cast<int>(
        std::clamp<qint64>(value, BackupController::kMinRetention, BackupController::kMaxRetention));
}

// Accepts both kinds of separator. With neither present both searches give -1, and the whole
// string is returned.
QString fileNameOf(const QString& path)
{
    return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

} // namespace

// Rounds down to the largest whole unit: 3599 seconds is 59 minutes, 3600 is 1 hour and 86400 is 1
// day. A `last` later than `now`, as after the clock was set back, gives a negative age and reads
// as just now.
QString backupAgoText(const QDateTime& last, const QDateTime& now)
{
    const qint64 seconds = last.secsTo(now);
    if (seconds < kJustNowSeconds) {
        return trKey(u"backup.agoJustNow"_s);
    }
    if (seconds < kHour) {
        // 45 to 59 seconds read as a minute, never "0 mins ago".
        const qint64 minutes = std::max<qint64>(1, seconds / kMinute);
        return countText(minutes == 1 ? u"backup.agoMinuteOne"_s : u"backup.agoMinuteOther"_s, minutes);
    }
    if (seconds < kDay) {
        const qint64 hours = seconds / kHour;
        return countText(hours == 1 ? u"backup.agoHourOne"_s : u"backup.agoHourOther"_s, hours);
    }
    const qint64 days = seconds / kDay;
    return countText(days == 1 ? u"backup.agoDayOne"_s : u"backup.agoDayOther"_s, days);
}

// 1023 gives "1023 B" and 1536 gives "1.50 KB".
QString backupSizeText(qint64 bytes)
{
    if (bytes < kUnit) {
        return QString::number(bytes) + u" B"_s;
    }
    static const char16_t* const units[] = {u"KB", u"MB", u"GB", u"TB"};
    double value = static_cast<double>(bytes) / kUnit;
    int unit = 0;
    // Stops at the last unit, so sizes of 1024 TB and more stay in TB with a larger number.
    while (value >= kUnit && unit < 3) {
        value /= kUnit;
        ++unit;
    }
    return QString::number(value, 'f', 2) + u' ' + QString::fromUtf16(units[unit]);
}

QString backupFileCountText(int count)
{
    return countText(count == 1 ? u"backup.fileCountOne"_s : u"backup.fileCountOther"_s, count);
}

// The folder's path is not shown; the text only tells a chosen folder from the default one.
QString backupScheduleSummary(BackupSchedule schedule, bool customFolder)
{
    QString cadence;
    switch (schedule) {
    case BackupSchedule::off:
        cadence = trKey(u"backup.scheduleOff"_s);
        break;
    case BackupSchedule::daily:
        cadence = trKey(u"backup.scheduleDaily"_s);
        break;
    case BackupSchedule::weekly:
        cadence = trKey(u"backup.scheduleWeekly"_s);
        break;
    case BackupSchedule::monthly:
        cadence = trKey(u"backup.scheduleMonthly"_s);
        break;
    }
    const QString location = trKey(customFolder ? u"backup.savedToCustom"_s : u"backup.savedToDefault"_s);
    return trKey(u"backup.scheduleSummary"_s, {{u"cadence"_s, cadence}, {u"location"_s, location}});
}

QString backupTimeText(const QDateTime& time)
{
    // The case of the letters matters: MM is the month and mm the minutes.
    return time.toLocalTime().toString(u"dd/MM/yyyy HH:mm"_s);
}

BackupController::BackupController(QObject* parent)
    : QObject(parent)
{
    bindPermission(canManageBackups, Permission::manageBackups);
    // busy is derived from the four progress states, so a new kind of work needs both a term here
    // and a notifier below. A notifier runs on changes only, not when it is added.
    const auto updateBusy = [this] {
        busy = backingUp.value() || restoring.value() || savingSchedule.value()
            || deleting.value().has_value();
    };
    // The returned handle ends the watch when it is destroyed, so it has to be stored for as long
    // as busy must follow.
    m_busyWatch[0] = backingUp.addNotifier(updateBusy);
    m_busyWatch[1] = restoring.addNotifier(updateBusy);
    m_busyWatch[2] = savingSchedule.addNotifier(updateBusy);
    m_busyWatch[3] = deleting.addNotifier(updateBusy);
}

BackupController::~BackupController()
{
    close();
}

void BackupController::open()
{
    // Following starts before the first loads, so a settings change that arrives while they are
    // still running is not missed.
    m_changes.follow(this, {DataDomain::settings}, u"BackupController.reload"_s, [this]() -> QCoro::Task<> {
        const QPointer<BackupController> self(this);
        co_await loadSchedule();
        if (stillAlive(self)) {
            co_await refreshList();
        }
    });
    // Both loads are started without waiting, so neither may depend on the other having finished.
    runDetached(u"BackupController.loadSchedule"_s, loadSchedule());
    runDetached(u"BackupController.refreshList"_s, refreshList());
}

void BackupController::close()
{
    m_changes.stop();
}

// Looked up on each call and possibly null. Coroutines ask again after a wait instead of reusing a
// pointer from before it.
BackupService* BackupController::service() const
{
    return services().find<BackupService>();
}

// The check for the start of an action: it tells the user about a refusal and returns false, where
// requireManageBackups throws.
bool BackupController::ensureCanManageBackups() const
{
    const SessionService* session = findSessionService();
    if (session && session->hasPermission(Permission::manageBackups)) {
        return true;
    }
    notifyError(trKey(u"backup.notify.permissionTitle"_s), trKey(u"backup.notify.permissionDenied"_s));
    return false;
}

QCoro::Task<> BackupController::refreshList()
{
    const QPointer<BackupController> self(this);
    BackupService* backupService = service();
    if (!backupService) {
        co_return;
    }
    const std::optional<QList<BackupFile>> listed = co_await guard(
        this, [backupService] { return backupService->listBackups(); }, trKey(u"backup.error.backups"_s),
        &listLoading);
    if (!stillAlive(self)) {
        co_return;
    }
    // When listing failed, the list already on screen is kept; the time of the last backup is
    // still refreshed below.
    if (listed) {
        backups = *listed;
    }
    if (BackupService* current = service()) {
        lastBackupAt = current->lastBackupAt();
    }
}

QCoro::Task<> BackupController::loadSchedule()
{
    const QPointer<BackupController> self(this);
    // The lambda carries its own copy of the repository, so the read does not reach through the
    // controller while it is suspended.
    const std::optional<QHash<QString, QString>> settings = co_await guard(
        this, [repository = m_settings] { return repository.getAll(); },
        trKey(u"backup.error.backupSettings"_s));
    if (!stillAlive(self) || !settings) {
        co_return;
    }
    // Missing rows mean a daily backup that is switched on, with a retention of 30. Only the exact
    // text "0" switches it off, and the stored frequency is then not looked at.
    const QString enabled = settings->value(u"backup_schedule_enabled"_s, u"1"_s);
    if (enabled == u"0"_s) {
        schedule = BackupSchedule::off;
    } else {
        switch (parseBackupFrequency(settings->value(u"backup_frequency"_s, u"daily"_s))) {
        case BackupFrequency::daily:
            schedule = BackupSchedule::daily;
            break;
        case BackupFrequency::weekly:
            schedule = BackupSchedule::weekly;
            break;
        case BackupFrequency::monthly:
            schedule = BackupSchedule::monthly;
            break;
        }
    }
    bool ok = false;
    const qint64 stored = settings->value(u"backup_retention"_s, u"30"_s).trimmed().toLongLong(&ok);
    // Text that is no number gives the default, while a number outside the limits moves to the
    // nearest limit.
    retention = ok ? clampRetention(stored) : BackupService::kDefaultRetention;
    const QString dir = settings->value(u"backup_dir"_s).trimmed();
    // A blank folder setting means the default location, which the form holds as no value.
    folder = dir.isEmpty() ? std::nullopt : std::optional<QString>(dir);
    if (BackupService* current = service()) {
        lastBackupAt = current->lastBackupAt();
    }
}

QCoro::Task<> BackupController::backupNow()
{
    if (!ensureCanManageBackups()) {
        co_return;
    }
    const QPointer<BackupController> self(this);
    BackupService* backupService = service();
    const std::optional<BackupFile> made = co_await guard(
        this,
        [backupService]() -> QCoro::Task<BackupFile> {
            requireManageBackups();
            // Thrown inside the guarded body so that a missing service takes the same path as any
            // other failed backup.
            if (!backupService) {
                throw AppException(u"The backup service is not running"_s);
            }
            co_return co_await backupService->backupNow();
        },
        trKey(u"backup.error.backup"_s), &backingUp);
    if (!stillAlive(self) || !made) {
        co_return;
    }
    if (BackupService* current = service()) {
        lastBackupAt = current->lastBackupAt();
    }
    // The new file is listed before success is announced. No member is used after this wait, so no
    // further test of `self` is needed.
    co_await refreshList();
    notifySuccess(trKey(u"backup.notify.backupTitle"_s),
        trKey(u"backup.notify.backupCreated"_s, {{u"name"_s, fileNameOf(made->path)}}));
}

// Asks two questions in a row and returns true only if both are accepted and the controller still
// exists. `file` is taken by value because the coroutine needs it after the caller's object may
// have gone.
QCoro::Task<bool> BackupController::confirmRestore(BackupFile file)
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        qWarning() << "BackupController: no dialog service to confirm with; nothing restored";
        co_return false;
    }
    const QPointer<BackupController> self(this);
    const bool first = co_await dialogs->confirm(ConfirmRequest{trKey(u"backup.restoreConfirm1Title"_s),
        trKey(u"backup.restoreConfirm1Message"_s,
            {{u"name"_s, file.name}, {u"date"_s, backupTimeText(file.createdAt)}}),
        trKey(u"backup.restoreConfirm1Confirm"_s), std::nullopt, true});
    if (!first || !stillAlive(self)) {
        co_return false;
    }
    // Looked up again, since the service may have left the registry while the first question was
    // open.
    DialogService* again = services().find<DialogService>();
    if (!again) {
        co_return false;
    }
    const bool second = co_await again->confirm(ConfirmRequest{trKey(u"backup.restoreConfirm2Title"_s),
        trKey(u"backup.restoreConfirm2Message"_s, {{u"name"_s, file.name}}),
        trKey(u"backup.restoreConfirm2Confirm"_s), std::nullopt, true});
    co_return second&& stillAlive(self);
}

// Restores without asking; requestRestore and restoreFromPickedFile get the confirmation first.
// After a successful restore it uses no members, so the steps below run to the end even if the
// controller is destroyed meanwhile.
QCoro::Task<> BackupController::restoreBackup(BackupFile file)
{
    if (!ensureCanManageBackups()) {
        co_return;
    }
    const QPointer<BackupController> self(this);
    BackupService* backupService = service();
    const bool restored = co_await guard(
        this,
        [backupService, path = file.path]() -> QCoro::Task<> {
            requireManageBackups();
            if (!backupService) {
                throw AppException(u"The backup service is not running"_s);
            }
            co_await backupService->restoreFromFile(path);
        },
        trKey(u"backup.error.restore"_s), &restoring);
    if (!restored) {
        co_return;
    }
    // The screen may be gone by now; the program must start over on the restored data anyway.
    try {
        // A failure here is only logged, because the data is already replaced and the reload
        // events and the logout must still follow.
        co_await loadMoneySettings();
    } catch (const std::exception& e) {
        qWarning().noquote() << u"BackupController: money settings reload after restore failed: "_s
                + QString::fromUtf8(e.what());
    }
    // No decoded picture is kept for the program as a whole: the till's tiles and the products
    // table decode their own files and rebuild on the events below, and the receipt logo's
    // cache is keyed by the file's path, time and size.
    for (const DataDomain domain : kRestoreDomains) {
        // The settings event also reaches this controller if it is still open, and its own reload
        // of the schedule and the list comes from there.
        emitDataChange(domain, u"backup.restore"_s, file.name);
    }
    notifySuccess(trKey(u"backup.notify.restoreTitle"_s), trKey(u"backup.notify.restoreDone"_s));
    // The session was opened against the data that has just been replaced, so the user is signed
    // out before being sent to the login page.
    if (SessionService* session = findSessionService()) {
        co_await session->logout();
    }
    if (Router* router = services().find<Router>()) {
        router->clearAndGo(u"/login"_s);
    }
    Q_UNUSED(self);
}

QCoro::Task<> BackupController::requestRestore(BackupFile file)
{
    if (!ensureCanManageBackups()) {
        co_return;
    }
    const QPointer<BackupController> self(this);
    // The confirmation can stay open for long, so restoreBackup checks the permission again
    // afterwards.
    if (!co_await confirmRestore(file) || !stillAlive(self)) {
        co_return;
    }
    co_await restoreBackup(std::move(file));
}

QCoro::Task<> BackupController::restoreFromPickedFile()
{
    if (!ensureCanManageBackups()) {
        co_return;
    }
    const QPointer<BackupController> self(this);
    // The dialog starts in the folder the schedule form names, else where it would by itself.
    const QString startFolder = folder.value().value_or(QString());
    // Two levels of "nothing": the outer one is empty when the guarded work failed, the inner one
    // when the user cancelled or no dialog service exists. Both end the action without a restore.
    const std::optional<std::optional<BackupFile>> picked = co_await guard(
        this,
        [startFolder]() -> QCoro::Task<std::optional<BackupFile>> {
            DialogService* dialogs = services().find<DialogService>();
            if (!dialogs) {
                co_return std::nullopt;
            }
            const std::optional<QString> path = co_await dialogs->pickOpenFile(FileRequest{
                trKey(u"backup.pickFileDialog"_s), QString(), u"Backup files (*.db)"_s, startFolder});
            if (!path || path->trimmed().isEmpty()) {
                co_return std::nullopt;
            }
            const QFileInfo info(*path);
            const QString name = fileNameOf(*path);
            // A folder is refused in the same way as a path that no longer exists.
            if (!info.exists() || info.isDir()) {
                throw BackupException::fileMissing(name);
            }
            // The time comes from the file name where that can be read, else from the last
            // modification, which a copy may have changed.
            co_return BackupFile{info.absoluteFilePath(), name,
                parseBackupTime(name).value_or(info.lastModified()), info.size()};
        },
        trKey(u"backup.error.chooseFile"_s));
    if (!stillAlive(self) || !picked || !*picked) {
        co_return;
    }
    const BackupFile file = **picked;
    if (!co_await confirmRestore(file) || !stillAlive(self)) {
        co_return;
    }
    co_await restoreBackup(file);
}

QCoro::Task<> BackupController::deleteBackup(BackupFile file)
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        co_return;
    }
    const QPointer<BackupController> self(this);
    const bool confirmed = co_await dialogs->confirm(ConfirmRequest{trKey(u"backup.deleteConfirmTitle"_s),
        trKey(u"backup.deleteConfirmMessage"_s, {{u"name"_s, file.name}}),
        trKey(u"backup.deleteConfirmConfirm"_s), std::nullopt, true});
    // The permission is checked only after the answer, so it reflects the rights held at that
    // moment.
    if (!confirmed || !stillAlive(self) || !ensureCanManageBackups()) {
        co_return;
    }
    BackupService* backupService = service();
    // Holds the path of the file being deleted, not just a flag, and it also makes busy true.
    deleting = file.path;
    const bool deleted = co_await guard(
        this,
        [backupService, path = file.path]() -> QCoro::Task<> {
            requireManageBackups();
            if (!backupService) {
                throw AppException(u"The backup service is not running"_s);
            }
            co_await deleteBackupFile(*backupService, path);
        },
        trKey(u"backup.error.deleteBackup"_s));
    if (!stillAlive(self)) {
        co_return;
    }
    // guard was given no progress flag here, so this is cleared by hand, and before the result is
    // tested, or a failed deletion would leave the controller busy.
    deleting = std::nullopt;
    if (!deleted) {
        co_return;
    }
    co_await refreshList();
    notifySuccess(trKey(u"backup.notify.backupTitle"_s),
        trKey(u"backup.notify.backupDeleted"_s, {{u"name"_s, file.name}}));
}

// The values are gathered before the first wait, so changes made in the form while saving do not
// mix into what is stored.
QCoro::Task<> BackupController::saveSchedule()
{
    if (!ensureCanManageBackups()) {
        co_return;
    }
    const QPointer<BackupController> self(this);
    SettingValues values{
        {u"backup_schedule_enabled"_s, schedule.value() == BackupSchedule::off ? u"0"_s : u"1"_s},
        {u"backup_retention"_s, QString::number(clampRetention(retention.value()))},
        {u"backup_dir"_s, folder.value().value_or(QString()).trimmed()},
    };
    switch (schedule.value()) {
    // Switching the schedule off writes no frequency, so the stored one stays in the settings.
    case BackupSchedule::off:
        break;
    case BackupSchedule::daily:
        values.append({u"backup_frequency"_s, u"daily"_s});
        break;
    case BackupSchedule::weekly:
        values.append({u"backup_frequency"_s, u"weekly"_s});
        break;
    case BackupSchedule::monthly:
        values.append({u"backup_frequency"_s, u"monthly"_s});
        break;
    }
    BackupService* backupService = service();
    const bool saved = co_await guard(
        this,
        [repository = m_settings, values, backupService]() -> QCoro::Task<> {
            requireManageBackups();
            // The order counts: the service reads the rows written here in loadSettings, and only
            // then is its timer started. Without a service the settings are still stored.
            co_await repository.setMany(values);
            if (backupService) {
                co_await backupService->loadSettings();
                backupService->startTimer();
            }
        },
        trKey(u"backup.error.saveSchedule"_s), &savingSchedule);
    if (!stillAlive(self) || !saved) {
        co_return;
    }
    // Reads the stored values back, so the form shows the clamped retention and the trimmed
    // folder.
    co_await loadSchedule();
    notifySuccess(trKey(u"backup.notify.backupTitle"_s), trKey(u"backup.notify.scheduleSaved"_s));
}

// Changes only the form's value; nothing is stored until saveSchedule runs.
QCoro::Task<> BackupController::chooseFolder()
{
    if (!ensureCanManageBackups()) {
        co_return;
    }
    const QPointer<BackupController> self(this);
    const std::optional<std::optional<QString>> chosen = co_await guard(
        this,
        []() -> QCoro::Task<std::optional<QString>> {
            DialogService* dialogs = services().find<DialogService>();
            if (!dialogs) {
                co_return std::nullopt;
            }
            co_return co_await dialogs->pickFolder(
                FileRequest{trKey(u"backup.pickFolderDialog"_s), QString(), QString(), QString()});
        },
        trKey(u"backup.error.chooseFolder"_s));
    // A failure, a cancelled dialog and a missing dialog service all leave the folder as it was.
    if (!stillAlive(self) || !chosen || !*chosen) {
        co_return;
    }
    const QString path = (*chosen)->trimmed();
    // A blank answer is ignored, so it cannot switch the form back to the default location.
    if (!path.isEmpty()) {
        folder = path;
    }
}

void BackupController::setRetention(int value)
{
    retention = clampRetention(value);
}

QString BackupController::scheduleSummary() const
{
    // Built from the form's present values, so it also reflects choices that have not been saved
    // yet.
    return backupScheduleSummary(schedule.value(), folder.value().has_value());
}

} // namespace zavod
