/*
 * Lets the user pick one entry from a list in a dialog and hands the pick to a coroutine.
 * `ChoiceListDialog` records the chosen row and accepts; the waiter and table dialogs fill it and
 * translate the row back into their own data. `chooseWaiter` and `chooseFreeTable` create a
 * dialog, wait for it through `runChoice` and return an empty optional when nothing was chosen.
 */
#include "cafe/ui/table_choice_dialogs.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/theme.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

ChoiceListDialog::ChoiceListDialog(
    const QString& title, const QList<Entry>& entries, const QString& emptyText, QWidget* parent)
    : AppDialog(parent)
{
    const AppTheme& theme = activeTheme();
    setWindowTitle(title);
    auto* heading = new QLabel(title);
    heading->setObjectName(u"choiceTitle"_s);
    heading->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    content()->addWidget(heading);
    content()->addSpacing(12);

    m_list = new QListWidget;
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFont(theme.font(14));
    m_list->setSpacing(2);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const Entry& entry : entries) {
        const QString text
            = entry.secondLine.isEmpty() ? entry.text : entry.text + u"\n"_s + entry.secondLine;
        auto* item = new QListWidgetItem(text, m_list);
        // An entry with a second line gets 52 pixels of height instead of 40.
        item->setSizeHint(QSize(kListSize - 20, entry.secondLine.isEmpty() ? 40 : 52));
        if (entry.selected) {
            // Marks the present choice only; `m_chosen` stays unset until the user picks.
            m_list->setCurrentItem(item);
        }
    }
    connect(m_list, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    // Activation covers the keyboard, where no click is sent.
    connect(m_list, &QListWidget::itemActivated, this,
        [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    m_empty = new QLabel(emptyText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(theme.font(14));
    m_empty->setWordWrap(true);
    auto* body = new QStackedWidget;
    // The size is fixed, so the dialog is equally large for a long list and for the empty text.
    body->setFixedSize(kListSize, kListSize);
    body->addWidget(m_list);
    body->addWidget(m_empty);
    body->setCurrentWidget(entries.isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
    content()->addWidget(body);

    content()->addSpacing(12);
    m_cancel = new AppButton(trKey(u"tables.cancel"_s), AppButtonVariant::text);
    m_cancel->setOnPressed([this] { reject(); });
    content()->addWidget(m_cancel, 0, Qt::AlignTrailing);
}

void ChoiceListDialog::choose(int index)
{
    if (index < 0 || index >= m_list->count()) {
        return;
    }
    // Stored before accepting, because the waiting coroutine reads the choice once the dialog is
    // accepted.
    m_chosen = index;
    accept();
}

void ChoiceListDialog::showEvent(QShowEvent* event)
{
    AppDialog::showEvent(event);
    // Looked up after the base class has handled the show, and it may be null. Installing the same
    // filter again on a later show does not make it run twice.
    if (QWidget* barrier = scrim()) {
        barrier->installEventFilter(this);
    }
}

bool ChoiceListDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrim() && event->type() == QEvent::MouseButtonPress) {
        // Closing removes the barrier: not while it is still handling the press.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return true;
    }
    return AppDialog::eventFilter(watched, event);
}

namespace {

QList<ChoiceListDialog::Entry> waiterEntries(
    const QList<Waiter>& waiters, const std::optional<QString>& current)
{
    // The "no waiter" entry comes first and is selected when there is no current waiter. It shifts
    // every waiter down by one row, which `AssignWaiterDialog::choice()` has to undo.
    QList<ChoiceListDialog::Entry> entries{{trKey(u"tables.noWaiter"_s), QString(), !current}};
    for (const Waiter& waiter : waiters) {
        // An empty `current` equals no id, so at most the first entry is marked then.
        entries.append({waiter.fullName, u"@"_s + waiter.username, current == waiter.id});
    }
    return entries;
}

QList<ChoiceListDialog::Entry> tableEntries(const QList<CafeTable>& tables)
{
    QList<ChoiceListDialog::Entry> entries;
    for (const CafeTable& table : tables) {
        entries.append({table.name, table.area.value_or(QString()), false});
    }
    return entries;
}

// Waits for the dialog to finish, reads its choice and schedules its deletion, whether it was
// accepted or not.
template <typename Dialog, typename Result> QCoro::Task<std::optional<Result>> runChoice(Dialog* dialog)
{
    // The dialog may be destroyed during the wait, for instance along with its parent. The pointer
    // is then null, and the result stays empty as if cancelled.
    QPointer<Dialog> shown(dialog);
    const int outcome = co_await awaitDialog(QPointer<QDialog>(dialog));
    std::optional<Result> result;
    if (shown) {
        if (outcome == QDialog::Accepted) {
            result = shown->choice();
        }
        shown->deleteLater();
    }
    co_return result;
}

QWidget* parentOr(QWidget* parent)
{
    // The active window can be null too, and the dialog then has no parent.
    return parent ? parent : QApplication::activeWindow();
}

} // namespace

AssignWaiterDialog::AssignWaiterDialog(
    const QList<Waiter>& waiters, const std::optional<QString>& currentWaiterId, QWidget* parent)
    : ChoiceListDialog(
        trKey(u"tables.assignWaiter"_s), waiterEntries(waiters, currentWaiterId), QString(), parent)
    , m_waiters(waiters)
{
}

// Three outcomes: an empty optional means nothing was chosen, an empty string means "no waiter",
// and anything else is a waiter's id. Callers must not treat the first two alike.
std::optional<QString> AssignWaiterDialog::choice() const
{
    const std::optional<int> index = chosen();
    if (!index) {
        return std::nullopt;
    }
    // Row 2 is the second waiter, at index 1 of `m_waiters`.
    return *index == 0 ? QString() : m_waiters.value(*index - 1).id;
}

MoveTableDialog::MoveTableDialog(const QList<CafeTable>& freeTables, QWidget* parent)
    : ChoiceListDialog(
        trKey(u"tables.moveTable"_s), tableEntries(freeTables), trKey(u"tables.noFreeTables"_s), parent)
    , m_tables(freeTables)
{
}

std::optional<CafeTable> MoveTableDialog::choice() const
{
    const std::optional<int> index = chosen();
    if (!index || *index >= m_tables.size()) {
        return std::nullopt;
    }
    // Rows and tables correspond one to one here, as no extra entry precedes them.
    return m_tables.at(*index);
}

QCoro::Task<std::optional<QString>> chooseWaiter(
    QList<Waiter> waiters, std::optional<QString> currentWaiterId, QWidget* parent)
{
    co_return co_await runChoice<AssignWaiterDialog, QString>(
        new AssignWaiterDialog(waiters, currentWaiterId, parentOr(parent)));
}

QCoro::Task<std::optional<CafeTable>> chooseFreeTable(QList<CafeTable> freeTables, QWidget* parent)
{
    co_return co_await runChoice<MoveTableDialog, CafeTable>(
        new MoveTableDialog(freeTables, parentOr(parent)));
}

} // namespace zavod
