#pragma once

#include "cafe/cafe_table.h"
#include "cafe/waiter.h"
#include "core/ui/app_dialog.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QListWidget;

namespace zavod {

class AppButton;

// A title, a list of entries (a name and an optional second line) 360 × 360, and "Cancel". A
// tap on an entry closes it with that entry, "Cancel", Escape or a tap outside closes it with
// none. With no entries the list gives way to a centred text.
class ChoiceListDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kListSize = 360;

    struct Entry {
        QString text;
        QString secondLine; // none when empty
        bool selected = false;
    };

    ChoiceListDialog(
        const QString& title, const QList<Entry>& entries, const QString& emptyText, QWidget* parent);

    QListWidget* list() const { return m_list; }
    QLabel* emptyLabel() const { return m_empty; }
    AppButton* cancelButton() const { return m_cancel; }
    // The entry the dialog closed with.
    std::optional<int> chosen() const { return m_chosen; }
    void choose(int index);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* m_list;
    QLabel* m_empty;
    AppButton* m_cancel;
    std::optional<int> m_chosen;
};

// The waiter of a table's order: "No waiter" first (chosen when there is no current waiter),
// then each active waiter by full name and "@" user name.
class AssignWaiterDialog : public ChoiceListDialog {
    Q_OBJECT
public:
    AssignWaiterDialog(
        const QList<Waiter>& waiters, const std::optional<QString>& currentWaiterId, QWidget* parent);

    // The waiter id, the empty text for no waiter, or none.
    std::optional<QString> choice() const;

private:
    QList<Waiter> m_waiters;
};

// The free table an order moves to, by name with the area as second line.
class MoveTableDialog : public ChoiceListDialog {
    Q_OBJECT
public:
    MoveTableDialog(const QList<CafeTable>& freeTables, QWidget* parent);

    std::optional<CafeTable> choice() const;

private:
    QList<CafeTable> m_tables;
};

// Shows the dialog over `parent`'s window (the active one without) and gives its result; the
// dialog goes after.
QCoro::Task<std::optional<QString>> chooseWaiter(
    QList<Waiter> waiters, std::optional<QString> currentWaiterId, QWidget* parent = nullptr);
QCoro::Task<std::optional<CafeTable>> chooseFreeTable(QList<CafeTable> freeTables, QWidget* parent = nullptr);

} // namespace zavod
