#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zavod {

class AppButton;
class BackupController;
class BackupListCard;
class BackupScheduleCard;
class BackupStatusCard;
class EmptyStateView;

// The backup screen: header actions restore from a file and backup now, and a body that is the
// status card above the backups with the schedule card in a 440 px column beside them from
// 1080 px on, and one scrolling column below that; without manageBackups only a notice. Renders
// the controller's state and forwards the user's intents to it.
class BackupPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 1080;
    static constexpr int kScheduleColumnWidth = 440;
    static constexpr int kNarrowListHeight = 420;

    explicit BackupPage(BackupController& controller, QWidget* parent = nullptr);
    ~BackupPage() override;

    bool isWide() const { return m_wide; }
    AppButton* backupNowButton() const { return m_backupNow; }
    AppButton* restoreFromFileButton() const { return m_restoreFromFile; }
    BackupListCard* listCard() const { return m_list; }
    BackupScheduleCard* scheduleCard() const { return m_schedule; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange(bool wide);
    void updateAccess();
    void updateButtons();

    QPointer<BackupController> m_controller;
    AppButton* m_restoreFromFile;
    AppButton* m_backupNow;
    QStackedWidget* m_stack;
    EmptyStateView* m_noAccess;
    QWidget* m_content;
    QVBoxLayout* m_contentLayout;
    QWidget* m_arrangement = nullptr;
    BackupStatusCard* m_status;
    BackupListCard* m_list;
    BackupScheduleCard* m_schedule;
    bool m_wide = true;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
