#pragma once

#include "core/debouncer.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <chrono>
#include <vector>

class QStackedWidget;
class QToolButton;

namespace zavod {

class AppButton;
class EmptyStateView;
class FilterChip;
class LoadingOverlay;
class MainLayout;
class PaginationBar;
class SearchField;
class WaiterConnectInfoBar;
class WaitersController;
class WaitersList;

// The waiters screen: for those who manage waiters, "Connect a phone" (labelled from a 1200 px
// wide window, an icon button below) and "New waiter" in the header, the connection strip, the
// search and the show-disabled filter, the waiter cards and, past one page, the pager; for
// everybody else only a notice.
class WaitersView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWindow = 1200;
    static constexpr int kSearchWidth = 280;

    explicit WaitersView(WaitersController& controller, QWidget* parent = nullptr);

    MainLayout* frame() const { return m_frame; }
    AppButton* connectButton() const { return m_connect; }
    QToolButton* connectIconButton() const { return m_connectIcon; }
    AppButton* newWaiterButton() const { return m_newWaiter; }
    EmptyStateView* restrictedNotice() const { return m_restricted; }
    QWidget* content() const { return m_content; }
    WaiterConnectInfoBar* infoBar() const { return m_infoBar; }
    SearchField* searchField() const { return m_search; }
    FilterChip* disabledChip() const { return m_disabledChip; }
    WaitersList* list() const { return m_list; }
    PaginationBar* pagination() const { return m_pagination; }
    LoadingOverlay* overlay() const { return m_overlay; }
    // Whether the body shows the screen (true) or the notice.
    bool showsScreen() const;

    void openConnectPhoneDialog();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void renderPager();
    void renderPermission();
    void renderConnectButton();

    QPointer<WaitersController> m_controller;
    MainLayout* m_frame;
    AppButton* m_connect;
    QToolButton* m_connectIcon;
    AppButton* m_newWaiter;
    QStackedWidget* m_stack;
    EmptyStateView* m_restricted;
    QWidget* m_content;
    LoadingOverlay* m_overlay;
    WaiterConnectInfoBar* m_infoBar;
    SearchField* m_search;
    FilterChip* m_disabledChip;
    WaitersList* m_list;
    PaginationBar* m_pagination;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
