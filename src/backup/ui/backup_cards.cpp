/*
 * Builds three cards for backups: the state of the last one, the list of backup files and the
 * schedule settings. The cards share one BackupController. Their constructors create the fixed
 * widgets once and register notifiers on the controller's properties; showState, rebuild and
 * updateEnabled then fill the widgets from its current values. Buttons change nothing on a card
 * directly: they call the controller, and the new state returns through the notifiers. Callbacks
 * test m_controller before use, since a card may outlive it.
 */
#include "backup/ui/backup_cards.h"

#include "backup/backup_controller.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/notify.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/filter_chip.h"
#include "core/ui/glyph_view.h"
#include "core/ui/progress_ring.h"
#include "core/ui/theme.h"
#include "core/ui/tooltip_icon_button.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kTileSize = 48;
constexpr int kTileGlyph = 26;
constexpr int kCardPadding = 20;
constexpr int kSpacing = 12;
constexpr int kSmallText = 12;
constexpr int kLargeText = 20;
constexpr int kTitleText = 16;
// Only the file column stretches. The other three are fixed because headings and rows are separate
// layouts that must line up: 130 + 90 + 150 plus three gaps of 12 is 406 pixels, so a table 800
// wide leaves 394 for the name. A changed width applies to both places through these constants.
constexpr int kFileColumnStretch = 5;
constexpr int kCreatedColumnWidth = 130;
constexpr int kSizeColumnWidth = 90;
constexpr int kActionsColumnWidth = 150;
constexpr int kRingSize = 20;

// Makes a label without a parent; the layout it is added to gives it one. Size 0 keeps the default
// font size, other sizes are in pixels.
QLabel* label(const QString& text, int size = 0, bool bold = false, bool muted = false)
{
    auto* l = new QLabel(text);
    QFont font = l->font();
    if (size > 0) {
        font.setPixelSize(size);
    }
    font.setBold(bold);
    l->setFont(font);
    if (muted) {
        setStyleRole(l, u"muted"_s);
    }
    return l;
}

QFrame* cardFrame(QFrame* frame)
{
    setStyleRole(frame, u"card"_s);
    // Has Qt paint the style sheet's background for the frame, also when it is a subclass.
    frame->setAttribute(Qt::WA_StyledBackground);
    return frame;
}

// The line keeps the colour of the theme that was active when it was made; the ones between the
// list rows are made anew by each rebuild.
QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(
        u"background-color: %1; border: none;"_s.arg(cssColor(activeTheme().scheme.outlineVariant)));
    return line;
}

// A square tile in the success colour, or neutral, with the backup glyph.
class StatusTile : public QWidget {
public:
    StatusTile()
    {
        setFixedSize(kTileSize, kTileSize);
        // The colour comes from a function that reads m_success, so the glyph needs no call of its
        // own when the state changes. It is a child of the tile, so the captured pointer stays
        // valid for as long as the glyph lives.
        auto* glyph = new GlyphView(IconGlyph::cloudUpload, kTileGlyph, [this](const AppTheme& theme) {
            return m_success ? QColor(Qt::white) : theme.scheme.onSurfaceVariant;
        });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(glyph, 0, Qt::AlignCenter);
    }
    // Both the tile's background and the glyph depend on the flag, so the children are asked to
    // repaint along with the tile.
    void setSuccess(bool success)
    {
        m_success = success;
        update();
        for (QWidget* child : findChildren<QWidget*>()) {
            child->update();
        }
    }
    bool success() const { return m_success; }

protected:
    // Colours are looked up at paint time, so the next repaint after a theme change already uses
    // the new ones.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_success ? notificationStyle(NotificationKind::success).background
                                   : activeTheme().scheme.surfaceContainerHigh);
        painter.drawRoundedRect(rect(), activeTheme().surfaces.cardRadius, activeTheme().surfaces.cardRadius);
    }

private:
    bool m_success = false;
};

} // namespace

// ---- status card ----------------------------------------------------------------------------

BackupStatusCard::BackupStatusCard(BackupController& controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(&controller)
{
    cardFrame(this);
    // StatusTile is local to this source, so the tile is kept as a plain widget and cast back
    // where its state is needed.
    m_tile = new StatusTile;
    m_last = label(QString(), kLargeText, true);
    m_last->setWordWrap(true);
    m_summary = label(QString(), kSmallText, false, true);
    m_summary->setWordWrap(true);
    auto* hint = label(trKey(u"backup.contentsHint"_s), kSmallText, false, true);
    hint->setWordWrap(true);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(label(trKey(u"backup.lastBackup"_s), kSmallText, false, true));
    texts->addWidget(m_last);
    texts->addWidget(m_summary);
    texts->addWidget(hint);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    row->setSpacing(16);
    row->addWidget(m_tile, 0, Qt::AlignTop);
    row->addLayout(texts, 1);

    // A notifier works only while its handle lives, so m_watches keeps the handles for as long as
    // the card exists.
    const auto refresh = [this] { showState(); };
    m_watches.push_back(controller.lastBackupAt.addNotifier(refresh));
    m_watches.push_back(controller.schedule.addNotifier(refresh));
    m_watches.push_back(controller.folder.addNotifier(refresh));
    // Registering a notifier does not call it, so the first state has to be shown by hand.
    showState();
}

// Without a controller the card keeps the texts it last showed.
void BackupStatusCard::showState()
{
    if (!m_controller) {
        return;
    }
    const std::optional<QDateTime> last = m_controller->lastBackupAt.value();
    // The cast holds because the constructor puts a StatusTile here and nothing else in this code
    // replaces it.
    static_cast<StatusTile*>(m_tile)->setSuccess(last.has_value());
    // The age is worked out at this moment and stands until one of the watched properties changes
    // again.
    m_last->setText(last
            ? backupTimeText(*last) + u"  \u00b7  "_s + backupAgoText(*last, Clock::current().now())
            : trKey(u"backup.noBackupYet"_s));
    m_summary->setText(m_controller->scheduleSummary());
}

// Reads back what the label shows instead of working it out again from the controller, as the
// other read functions of the cards do with their widgets.
QString BackupStatusCard::lastBackupText() const
{
    return m_last->text();
}

QString BackupStatusCard::summaryText() const
{
    return m_summary->text();
}

bool BackupStatusCard::tileShowsSuccess() const
{
    return static_cast<const StatusTile*>(m_tile)->success();
}

// ---- list card ------------------------------------------------------------------------------

BackupListCard::BackupListCard(BackupController& controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(&controller)
{
    cardFrame(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(kSpacing);

    // A widget of its own and not just a layout, so that setTitleRowVisible can hide the whole row
    // at once.
    m_titleRow = new QWidget;
    auto* title = new QHBoxLayout(m_titleRow);
    title->setContentsMargins(0, 0, 0, 0);
    title->addWidget(label(trKey(u"backup.availableBackups"_s), kTitleText, true));
    m_count = label(QString(), kSmallText, false, true);
    title->addWidget(m_count);
    title->addStretch(1);
    auto* refresh = new TooltipIconButton(IconGlyph::refresh, trKey(u"backup.refreshList"_s));
    // A click handler cannot wait for the task, so it is run detached; the card learns of the
    // result through the notifiers on the list and its loading flag.
    refresh->setAction([this] {
        if (m_controller) {
            runDetached(u"BackupController.refreshList"_s, m_controller->refreshList());
        }
    });
    title->addWidget(refresh);
    column->addWidget(m_titleRow);

    // Three pages of which one shows at a time: loading, empty or the table. rebuild picks the
    // page.
    m_states = new QStackedWidget;
    m_loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new ProgressRing(32, 3), 0, Qt::AlignCenter);
    m_empty = new EmptyStateView(IconGlyph::inbox, trKey(u"backup.emptyTitle"_s));
    m_empty->setMessage(trKey(u"backup.emptyMessage"_s));

    m_table = new QWidget;
    auto* table = new QVBoxLayout(m_table);
    table->setContentsMargins(0, 0, 0, 0);
    table->setSpacing(0);
    // Sizes and spacing here must match those of the cells made in rebuild, or headings and
    // columns drift apart.
    auto* headings = new QHBoxLayout;
    headings->setSpacing(kSpacing);
    headings->addWidget(label(trKey(u"backup.colFile"_s), kSmallText, true, true), kFileColumnStretch);
    QLabel* created = label(trKey(u"backup.colCreated"_s), kSmallText, true, true);
    created->setFixedWidth(kCreatedColumnWidth);
    headings->addWidget(created);
    QLabel* size = label(trKey(u"backup.colSize"_s), kSmallText, true, true);
    size->setFixedWidth(kSizeColumnWidth);
    size->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    headings->addWidget(size);
    QLabel* actions = label(trKey(u"backup.colActions"_s), kSmallText, true, true);
    actions->setFixedWidth(kActionsColumnWidth);
    headings->addWidget(actions);
    table->addLayout(headings);
    table->addSpacing(8);
    table->addWidget(divider());
    // Holds nothing but rows and the lines between them, so rebuild can empty it without touching
    // the headings.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    table->addLayout(m_rows);
    // Takes up the spare height, so that a few rows stay at the top.
    table->addStretch(1);

    m_states->addWidget(m_loading);
    m_states->addWidget(m_empty);
    m_states->addWidget(m_table);
    column->addWidget(m_states, 1);

    // A changed list or loading flag rebuilds the rows. The busy, deleting and permission flags
    // below only adjust the existing buttons, so the rows stay as they are while work is going on.
    m_watches.push_back(controller.backups.addNotifier([this] { rebuild(); }));
    m_watches.push_back(controller.listLoading.addNotifier([this] { rebuild(); }));
    m_watches.push_back(controller.busy.addNotifier([this] { updateEnabled(); }));
    m_watches.push_back(controller.deleting.addNotifier([this] { updateEnabled(); }));
    m_watches.push_back(controller.canManageBackups.addNotifier([this] { updateEnabled(); }));
    rebuild();
}

void BackupListCard::setTitleRowVisible(bool visible)
{
    m_titleRow->setVisible(visible);
}

// Throws away all rows and makes new ones from the controller's list; nothing is carried over, so
// pointers to earlier row widgets must not be kept.
void BackupListCard::rebuild()
{
    if (!m_controller) {
        return;
    }
    const QList<BackupFile> files = m_controller->backups.value();
    m_count->setText(backupFileCountText(static_cast<int>(files.size())));
    // The loading page shows only while there is nothing to list: when three files are known and a
    // refresh runs, the table stays on screen.
    if (files.isEmpty()) {
        m_states->setCurrentWidget(m_controller->listLoading.value() ? m_loading : m_empty);
    } else {
        m_states->setCurrentWidget(m_table);
    }
    // takeAt hands over the layout item but not its widget, so both need deleting. The widget goes
    // through deleteLater because a rebuild may be set off by a click on a button in that very
    // row, which must still exist when its handler returns.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
    // These entries point into the widgets just discarded, and updateEnabled walks through them,
    // so they go before new rows are added.
    m_rowWidgets.clear();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const BackupFile& file = files[i];
        // Lines go only between rows: three files give five layout items. A position in m_rows is
        // therefore not a file index; m_rowWidgets is the list with one entry per file.
        if (i > 0) {
            m_rows->addWidget(divider());
        }
        auto* row = new QWidget;
        auto* cells = new QHBoxLayout(row);
        cells->setContentsMargins(0, 10, 0, 10);
        cells->setSpacing(kSpacing);
        auto* name = new AutoDirectionText(file.name);
        // Long names may wrap once and are then shortened.
        name->setMaxLines(2);
        name->setElide(true);
        cells->addWidget(name, kFileColumnStretch);
        QLabel* created = label(backupTimeText(file.createdAt));
        created->setFixedWidth(kCreatedColumnWidth);
        cells->addWidget(created);
        QLabel* size = label(backupSizeText(file.size));
        size->setFixedWidth(kSizeColumnWidth);
        size->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        cells->addWidget(size);
        auto* actions = new QWidget;
        actions->setFixedWidth(kActionsColumnWidth);
        auto* buttons = new QHBoxLayout(actions);
        buttons->setContentsMargins(0, 0, 0, 0);
        auto* restore = new AppButton(trKey(u"backup.restore"_s), AppButtonVariant::text);
        // The handler keeps its own copy of the file, so it acts on the entry shown in this row
        // even after the controller's list has changed.
        restore->setOnPressed([this, file] {
            if (m_controller) {
                runDetached(u"BackupController.requestRestore"_s, m_controller->requestRestore(file));
            }
        });
        auto* remove = new TooltipIconButton(IconGlyph::trash, trKey(u"backup.deleteBackup"_s));
        remove->setColor(activeTheme().scheme.error);
        auto* ring = new ProgressRing(kRingSize, 2);
        // updateEnabled brings the ring out in place of the delete button while this file is being
        // deleted.
        ring->setVisible(false);
        buttons->addWidget(restore);
        buttons->addWidget(remove);
        buttons->addWidget(ring);
        buttons->addStretch(1);
        cells->addWidget(actions);
        m_rows->addWidget(row);
        // The path is stored with the buttons so that updateEnabled can tell which row the
        // controller is deleting.
        m_rowWidgets.append({restore, remove, ring, file.path});
        remove->setAction([this, file] {
            if (m_controller) {
                runDetached(u"BackupController.deleteBackup"_s, m_controller->deleteBackup(file));
            }
        });
    }
    // New buttons know nothing of the current permission, busy state or running deletion, so these
    // are applied at once.
    updateEnabled();
}

// Brings the buttons of the existing rows in line with the controller without rebuilding them.
// Called for each change of the busy, deleting and permission flags and at the end of rebuild.
void BackupListCard::updateEnabled()
{
    if (!m_controller) {
        return;
    }
    // One condition for all rows: while the controller is busy, nothing can be restored or
    // deleted, not even other files.
    const bool enabled = m_controller->canManageBackups.value() && !m_controller->isBusy();
    const std::optional<QString> deleting = m_controller->deleting.value();
    for (const Row& row : m_rowWidgets) {
        row.restore->setEnabled(enabled);
        row.remove->setEnabled(enabled);
        // `deleting` holds the path of the file being removed, or none. Only the row with that
        // path swaps its delete button for the ring; with none, every row shows the button.
        const bool thisOne = deleting && *deleting == row.path;
        row.remove->setVisible(!thisOne);
        row.ring->setVisible(thisOne);
    }
}

bool BackupListCard::isEmptyStateShown() const
{
    return m_states->currentWidget() == m_empty;
}

// Counts files, not the lines between them.
int BackupListCard::rowCount() const
{
    return static_cast<int>(m_rowWidgets.size());
}

// QList::value returns a default row for an index outside the list, where the index operator would
// not allow it.
AppButton* BackupListCard::restoreButton(int index) const
{
    return m_rowWidgets.value(index).restore;
}

TooltipIconButton* BackupListCard::deleteButton(int index) const
{
    return m_rowWidgets.value(index).remove;
}

bool BackupListCard::deleteRingShown(int index) const
{
    const QWidget* ring = m_rowWidgets.value(index).ring;
    // isHidden reports only whether the ring itself was hidden; isVisible would also be false
    // while the card or one of its parents is not on screen.
    return ring && !ring->isHidden();
}

QString BackupListCard::countText() const
{
    return m_count->text();
}

// ---- schedule card --------------------------------------------------------------------------

BackupScheduleCard::BackupScheduleCard(BackupController& controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(&controller)
{
    cardFrame(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(kSpacing);
    column->addWidget(label(trKey(u"backup.automaticBackup"_s), kTitleText, true));
    QLabel* hint = label(trKey(u"backup.automaticBackupHint"_s), kSmallText, false, true);
    hint->setWordWrap(true);
    column->addWidget(hint);

    column->addWidget(label(trKey(u"backup.frequency"_s), 0, true));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The order matters: showState compares a chip's position with the numeric value of the
    // schedule, so the entries must follow the values of BackupSchedule. A new schedule needs its
    // place here as well.
    const std::pair<BackupSchedule, QString> choices[] = {
        {BackupSchedule::off, u"backup.freqOff"_s},
        {BackupSchedule::daily, u"backup.freqDaily"_s},
        {BackupSchedule::weekly, u"backup.freqWeekly"_s},
        {BackupSchedule::monthly, u"backup.freqMonthly"_s},
    };
    for (const auto& [choice, key] : choices) {
        auto* chip = new FilterChip(trKey(key));
        // The handler takes a copy of the choice, since it runs long after the loop variable is
        // gone.
        connect(chip, &QAbstractButton::clicked, this, [this, choice = choice] {
            if (m_controller) {
                m_controller->setSchedule(choice);
            }
            // A click on the chip already in force toggles it but leaves the schedule as it was,
            // so no notifier may fire. Refreshing here puts the check marks right again.
            showState();
        });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    column->addWidget(label(trKey(u"backup.retentionLabel"_s), 0, true));
    auto* stepper = new QHBoxLayout;
    m_decrease = new TooltipIconButton(IconGlyph::minus, trKey(u"backup.decrease"_s));
    m_retention = label(QString(), kTitleText, true);
    // Keeps the increase button from shifting when the number goes from one digit to two.
    m_retention->setMinimumWidth(48);
    m_retention->setAlignment(Qt::AlignCenter);
    m_increase = new TooltipIconButton(IconGlyph::add, trKey(u"backup.increase"_s));
    stepper->addWidget(m_decrease);
    stepper->addWidget(m_retention);
    stepper->addWidget(m_increase);
    stepper->addStretch(1);
    column->addLayout(stepper);
    QLabel* retentionHint = label(trKey(u"backup.retentionHint"_s), kSmallText, false, true);
    retentionHint->setWordWrap(true);
    column->addWidget(retentionHint);

    column->addWidget(label(trKey(u"backup.backupFolder"_s), 0, true));
    auto* folderRow = new QHBoxLayout;
    auto* folderFrame = new QFrame;
    folderFrame->setStyleSheet(u"QFrame { border: 1px solid %1; border-radius: 8px; }"_s.arg(
        cssColor(activeTheme().fixed.fieldBorder)));
    auto* folderLayout = new QHBoxLayout(folderFrame);
    folderLayout->setContentsMargins(10, 8, 10, 8);
    m_folder = new AutoDirectionText;
    m_folder->setMaxLines(1);
    m_folder->setElide(true);
    // The same 60 pixels are the lower bound for the shortened text in showState; change them
    // together.
    m_folder->setMinimumWidth(60);
    folderLayout->addWidget(m_folder, 1);
    folderRow->addWidget(folderFrame, 1);
    m_browse = new AppButton(trKey(u"backup.browse"_s), AppButtonVariant::secondary);
    // chooseFolder returns a task and is run detached, while useDefaultFolder below is an ordinary
    // call. Either way the shown path changes only through the folder notifier.
    m_browse->setOnPressed([this] {
        if (m_controller) {
            runDetached(u"BackupController.chooseFolder"_s, m_controller->chooseFolder());
        }
    });
    m_useDefault = new AppButton(trKey(u"backup.useDefault"_s), AppButtonVariant::text);
    m_useDefault->setOnPressed([this] {
        if (m_controller) {
            m_controller->useDefaultFolder();
        }
    });
    folderRow->addWidget(m_browse);
    folderRow->addWidget(m_useDefault);
    column->addLayout(folderRow);

    m_save = new AppButton(trKey(u"backup.saveSchedule"_s));
    // The other controls only change values in the controller; this button is the one that calls
    // saveSchedule.
    m_save->setOnPressed([this] {
        if (m_controller) {
            runDetached(u"BackupController.saveSchedule"_s, m_controller->saveSchedule());
        }
    });
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(m_save);
    column->addLayout(footer);

    m_decrease->setAction([this] {
        if (m_controller) {
            m_controller->decreaseRetention();
        }
    });
    m_increase->setAction([this] {
        if (m_controller) {
            m_controller->increaseRetention();
        }
    });
    // All six properties lead to the same full refresh, which is cheap because it only sets values
    // on existing widgets.
    const auto refresh = [this] { showState(); };
    m_watches.push_back(controller.schedule.addNotifier(refresh));
    m_watches.push_back(controller.retention.addNotifier(refresh));
    m_watches.push_back(controller.folder.addNotifier(refresh));
    m_watches.push_back(controller.busy.addNotifier(refresh));
    m_watches.push_back(controller.savingSchedule.addNotifier(refresh));
    m_watches.push_back(controller.canManageBackups.addNotifier(refresh));
    showState();
}

// Writes every control anew from the controller, so it can be called at any time and in any order
// with the notifiers.
void BackupScheduleCard::showState()
{
    if (!m_controller) {
        return;
    }
    const bool allowed = m_controller->canManageBackups.value();
    const BackupSchedule schedule = m_controller->schedule.value();
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        // Checks the one chip whose position equals the schedule's value: value 1 checks the
        // second chip and unchecks the others.
        m_chips[i]->setChecked(static_cast<int>(schedule) == i);
        m_chips[i]->setEnabled(allowed);
    }
    const int retention = m_controller->retention.value();
    m_retention->setText(QString::number(retention));
    // Each button goes off at its end of the range: at kMinRetention only the increase button can
    // be pressed, at kMaxRetention only the decrease button.
    m_decrease->setEnabled(allowed && retention > BackupController::kMinRetention);
    m_increase->setEnabled(allowed && retention < BackupController::kMaxRetention);
    const std::optional<QString> folder = m_controller->folder.value();
    // No folder set means the default one; a translated text stands in for the path, and the
    // button to return to the default is hidden below.
    const QString shown = folder ? *folder : trKey(u"backup.defaultFolder"_s);
    // The tooltip holds the full text, because the label gets a shortened one. folderText relies
    // on this.
    m_folder->setToolTip(shown);
    // Shortens in the middle so that the start of the path and its last folder stay readable. The
    // width is the label's at this moment; before the first layout it may be tiny, so a width of
    // 40 counts as 60.
    m_folder->setText(
        m_folder->fontMetrics().elidedText(shown, Qt::ElideMiddle, std::max(60, m_folder->width())));
    m_browse->setEnabled(allowed);
    m_useDefault->setVisible(folder.has_value());
    m_useDefault->setEnabled(allowed);
    m_save->setLoading(m_controller->savingSchedule.value());
    // Saving also waits for the controller to be idle, while the other controls follow only the
    // permission and can be changed during a running backup.
    m_save->setEnabled(allowed && !m_controller->isBusy());
}

// Returns the whole path or the default text, not the shortened form on the label.
QString BackupScheduleCard::folderText() const
{
    return m_folder->toolTip();
}

QString BackupScheduleCard::retentionText() const
{
    return m_retention->text();
}

} // namespace zavod
