#pragma once

#include <QList>
#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zavod {

class AppButton;
class AutoDirectionText;
class EmptyStateView;
class LoginController;
class PaginationBar;
class PinDots;
class PinKeypad;
class PinUserTile;
class ProgressRing;
class SearchField;
class UserAvatar;

// PIN sign-in: the searchable, paged picker of active users, and once a user is picked their
// header, the PIN dots, the keypad and the sign-in button. The panel holds the keyboard focus
// and hands its key presses to the controller; keys typed into the search field or on a
// focused row stay theirs.
class PinSignInPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListHeight = 264;

    explicit PinSignInPanel(LoginController* controller, QWidget* parent = nullptr);

    bool showsPicker() const;
    SearchField* searchField() const { return m_search; }
    PaginationBar* pagination() const { return m_pager; }
    QList<PinUserTile*> tiles() const { return m_tiles; }
    // The list box's current content: the ring, the rows or the empty state.
    QWidget* listState() const;
    ProgressRing* loadingRing() const { return m_ring; }
    EmptyStateView* emptyState() const { return m_empty; }
    PinDots* dots() const { return m_dots; }
    PinKeypad* keypad() const { return m_keypad; }
    AppButton* signInButton() const { return m_signIn; }
    AppButton* notYouButton() const { return m_notYou; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildPicker();
    QWidget* buildPicked();
    void renderPage();
    void renderUsers();
    void renderListState();
    void renderPagination();
    void renderPicked();
    void renderPin();
    // After Enter in the search field: picks the only user found, once the list is current.
    void pickSingleMatch();

    QPointer<LoginController> m_controller;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_picker = nullptr;
    QWidget* m_picked = nullptr;

    SearchField* m_search = nullptr;
    QStackedWidget* m_listBox = nullptr;
    ProgressRing* m_ring = nullptr;
    QWidget* m_listScroll = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    EmptyStateView* m_empty = nullptr;
    PaginationBar* m_pager = nullptr;
    QList<PinUserTile*> m_tiles;
    bool m_pickSingleMatch = false;

    UserAvatar* m_avatar = nullptr;
    AutoDirectionText* m_name = nullptr;
    AutoDirectionText* m_line = nullptr;
    AppButton* m_notYou = nullptr;
    PinDots* m_dots = nullptr;
    PinKeypad* m_keypad = nullptr;
    AppButton* m_signIn = nullptr;

    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
