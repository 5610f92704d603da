#pragma once

#include <QList>
#include <QPointer>
#include <QProperty>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QPropertyAnimation;
class QVBoxLayout;

namespace zavod {

class BusinessModeService;
class SessionService;
class SideNavTile;

// The panel along the start edge of every signed-in screen: the screens the signed-in user may
// open with the current one highlighted, the collapse switch, who is signed in and sign-out.
// Built by MainLayout; each screen has its own panel, and all of them share the collapse flag.
class SideNavigation : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int panelWidth READ panelWidth WRITE setPanelWidth)
public:
    static constexpr int kExpandedWidth = 232;
    static constexpr int kCollapsedWidth = 68;
    // Narrower than this the content is laid out in compact form, also while expanding.
    static constexpr int kCompactBelowWidth = 160;
    static constexpr int kAnimationMs = 180;
    // A window narrower than this shows the panel as its icon rail, so that the screen keeps
    // room for its columns (1024 px, the smallest window, is narrower).
    static constexpr int kRailBelowWindowWidth = 1100;

    explicit SideNavigation(QWidget* parent = nullptr);
    ~SideNavigation() override;

    // One flag for the whole program: every panel reads and writes it. It starts expanded at
    // every start of the program and is never stored.
    static QProperty<bool>& collapsed();
    // Told the frame's width on every resize: crossing below kRailBelowWindowWidth collapses the
    // panel, and crossing back above expands it again unless the user chose otherwise meanwhile
    // (the switch wins until the next crossing).
    static void fitWindowWidth(int width);
    // How far the entry list is scrolled, shared like the flag: each screen builds its own panel,
    // and a panel that opened at the top would hide a lower selected entry.
    static int& entryScroll();
    // The entry list's scroll area; null before the first build.
    QScrollArea* entryList() const { return m_entries; }

    // Whether the content is laid out in compact form right now.
    bool isCompact() const { return m_compact; }
    // The route highlighted: the current route when the panel was built.
    QString selectedRoute() const { return m_selectedRoute; }
    QList<SideNavTile*> tiles() const;

    int panelWidth() const { return width(); }
    void setPanelWidth(int width);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A click on the user block opens the users screen, where the own-account card is.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void animateToFlag();
    // Compact while collapsed or narrower than kCompactBelowWidth; a change redraws the content.
    void updateForm();
    void scheduleRebuild();
    void rebuild();
    // Scrolls the rebuilt list back to where the last panel left it, then brings the selected
    // entry into view.
    void restoreEntryScroll();
    QWidget* buildBrandRow(QWidget* parent);
    QWidget* buildEntryList(QWidget* parent);
    // Nothing while nobody is signed in.
    QWidget* buildUserBlock(QWidget* parent);
    void open(const QString& route);
    void signOut();
    static QCoro::Task<> signOutAndLeave();

    QString m_selectedRoute;
    QPointer<SessionService> m_session;
    QPointer<BusinessModeService> m_businessMode;
    QPropertyNotifier m_collapsedWatch;
    QPropertyNotifier m_modeWatch;
    QPropertyAnimation* m_animation = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QScrollArea> m_entries;
    QPointer<QWidget> m_selectedTile;
    bool m_entriesPlaced = false;
    QPointer<QWidget> m_userBlock;
    bool m_compact = false;
    bool m_builtDark = false;
    bool m_rebuildQueued = false;
};

} // namespace zavod
