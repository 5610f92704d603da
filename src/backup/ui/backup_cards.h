#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QProperty>

#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace zavod {

class AppButton;
class AutoDirectionText;
class BackupController;
class EmptyStateView;
class FilterChip;
class TooltipIconButton;

// The last backup: a tile in the success colour once one is known, its time and how long ago,
// the schedule summary of the form and what a backup holds.
class BackupStatusCard : public QFrame {
    Q_OBJECT
public:
    explicit BackupStatusCard(BackupController& controller, QWidget* parent = nullptr);

    QString lastBackupText() const;
    QString summaryText() const;
    bool tileShowsSuccess() const;

private:
    void showState();

    QPointer<BackupController> m_controller;
    QWidget* m_tile;
    QLabel* m_last;
    QLabel* m_summary;
    std::vector<QPropertyNotifier> m_watches;
};

// The backups, newest first, each with restore and delete; a title row with the count and a
// refresh button in the wide layout only; a progress ring while the first load runs; an empty
// state without backups.
class BackupListCard : public QFrame {
    Q_OBJECT
public:
    explicit BackupListCard(BackupController& controller, QWidget* parent = nullptr);

    void setTitleRowVisible(bool visible);
    bool isEmptyStateShown() const;
    int rowCount() const;
    // The restore and delete buttons of row `index`.
    AppButton* restoreButton(int index) const;
    TooltipIconButton* deleteButton(int index) const;
    bool deleteRingShown(int index) const;
    QString countText() const;

private:
    struct Row {
        AppButton* restore;
        TooltipIconButton* remove;
        QWidget* ring;
        QString path;
    };
    void rebuild();
    void updateEnabled();

    QPointer<BackupController> m_controller;
    QWidget* m_titleRow;
    QLabel* m_count;
    QStackedWidget* m_states;
    QWidget* m_loading;
    EmptyStateView* m_empty;
    QWidget* m_table;
    QVBoxLayout* m_rows;
    QList<Row> m_rowWidgets;
    std::vector<QPropertyNotifier> m_watches;
};

// The schedule form: the frequency chips, the retention stepper, the folder with browse and
// use default, and save. Only the buttons that start work follow the busy flag.
class BackupScheduleCard : public QFrame {
    Q_OBJECT
public:
    explicit BackupScheduleCard(BackupController& controller, QWidget* parent = nullptr);

    QList<FilterChip*> chips() const { return m_chips; }
    TooltipIconButton* decreaseButton() const { return m_decrease; }
    TooltipIconButton* increaseButton() const { return m_increase; }
    AppButton* saveButton() const { return m_save; }
    AppButton* browseButton() const { return m_browse; }
    AppButton* useDefaultButton() const { return m_useDefault; }
    QString folderText() const;
    QString retentionText() const;

private:
    void showState();

    QPointer<BackupController> m_controller;
    QList<FilterChip*> m_chips;
    TooltipIconButton* m_decrease;
    QLabel* m_retention;
    TooltipIconButton* m_increase;
    AutoDirectionText* m_folder;
    AppButton* m_browse;
    AppButton* m_useDefault;
    AppButton* m_save;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
