#pragma once

#include "core/change_reloader.h"
#include "core/load_sequence.h"
#include "data/settings_repository.h"
#include "users/user.h"
#include "users/user_repository.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class DatabaseService;

// Where the login screen puts the keyboard focus next.
enum class LoginFocus { username, password, pinPanel };

// The state and rules of the sign-in screen: password or PIN mode, the password form, the
// paged picker of active users, the PIN being typed and the default-credentials hint. Created
// by the route's binding and closed when the route leaves; a successful sign-in opens the
// dashboard, which closes it. The view renders these values and calls the methods. UI thread.
class LoginController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPinPageSize = 50;
    static constexpr int kPinMinLength = 4;
    static constexpr int kPinMaxLength = 6;

    explicit LoginController(DatabaseService& db);
    LoginController();
    ~LoginController() override;

    // Follows users and settings changes, then loads the store name, the picker page and the hint.
    QCoro::Task<> init();
    // Stops following changes; loads still running write nothing once the controller is gone.
    void close();

    QProperty<bool> isSigningIn{false};
    QProperty<bool> isLoadingUsers{false};
    // The picker's current page. The records carry no hashes (`hasPin` still tells).
    QProperty<QList<User>> pinUsers;
    QProperty<int> pinUsersTotal{0};
    QProperty<int> pinPage{1};
    QProperty<QString> pinSearch;
    QProperty<bool> pinMode{false};
    QProperty<std::optional<User>> selectedPinUser;
    QProperty<QString> pinText; // 0 to 6 ASCII digits
    QProperty<bool> passwordObscured{true};
    QProperty<QString> storeName;
    QProperty<bool> showDefaultCredentialsHint{false};

    // The password form: both texts as typed, and whether each field's rule is already shown
    // (once the user edited it, or tried to sign in).
    QProperty<QString> username;
    QProperty<QString> password;
    QProperty<bool> usernameChecked{false};
    QProperty<bool> passwordChecked{false};

    // Derived, bound to the values above.
    QProperty<bool> defaultCredentialsHintVisible; // password mode only
    QProperty<bool> canSubmitPin; // at least 4 digits and no sign-in running
    QProperty<bool> showsPinPagination; // more users than one page holds

    // The message under a field, in the interface language, while its rule fails and is shown.
    std::optional<QString> usernameError() const;
    std::optional<QString> passwordError() const;
    // "Showing 1–50 of 51" for the picker's page.
    QString pinPagerText() const;
    bool hasPreviousPinPage() const;
    bool hasNextPinPage() const;

    // --- the password form ---
    void setUsername(const QString& text);
    void setPassword(const QString& text);
    // Enter in the user-name field: on to the password field.
    void submitUsername();
    void togglePasswordVisibility();
    // The sign-in button and Enter in the password field.
    QCoro::Task<> signInWithPassword();

    // --- the PIN panel ---
    void setPinMode(bool on);
    QCoro::Task<> searchPinUsers(QString text);
    QCoro::Task<> goToPinPage(int page);
    void selectPinUser(const User& user);
    // "Not you?" and Escape.
    void clearPinUser();
    // Ignored while signing in, with nobody picked, with 6 digits already, or for anything but
    // "0".."9". The sixth digit starts the sign-in.
    void appendPinDigit(QChar digit);
    void removeLastPinDigit();
    void clearPin();
    // The sign-in button, Enter, and the sixth digit.
    QCoro::Task<> signInWithPin();
    // A key pressed on the PIN panel (`key` a Qt::Key, `text` what it types). False for keys the
    // panel leaves to others.
    bool handlePinKey(int key, const QString& text);

    // Re-reads everything the screen shows from the database: what each change event runs.
    QCoro::Task<> refresh();
    QCoro::Task<> loadStoreAndUsers();
    QCoro::Task<> checkDefaultCredentials();

Q_SIGNALS:
    void focusRequested(zavod::LoginFocus focus);

private:
    QCoro::Task<> readPickerPage(LoadTicket ticket);
    QCoro::Task<> refreshPickedUser();
    void enterAfterSignIn();
    void startPinSignIn();

    UserRepository m_users;
    SettingsRepository m_settings;
    ChangeReloader m_changes;
    // A load or hint check writes its results only while no later one has started, so answers
    // that arrive out of order never replace newer ones.
    LoadSequence m_loads{&isLoadingUsers};
    LoadSequence m_hintChecks;
};

} // namespace zavod
