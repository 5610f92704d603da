/*
 * Drives the login screen, by password or by picking a user and typing a PIN. Data changes trigger
 * a refresh that reloads the store name and one page of users, then checks whether the
 * default-credentials hint applies. Both sign-in paths run through a guard and, on success, meet
 * in one step that clears the secrets and navigates away. The controller can be destroyed while a
 * coroutine waits, so the coroutines that touch members after a wait hold a weak pointer and test
 * it first. Load tickets keep an older, slower load from overwriting a newer one.
 */
#include "users/login_controller.h"

#include "core/async.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/page_summary.h"
#include "core/paged_loader.h"
#include "core/router.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/validators.h"
#include "data/business_mode_service.h"
#include "data/database_service.h"
#include "users/navigation_items.h"
#include "users/session_service.h"

#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kStoreNameKey = u"store_name"_s;
const QString kDefaultStoreName = u"My Café"_s;

QString loginTitle()
{
    return trKey(u"auth.notify.loginTitle"_s);
}

QString pinLoginTitle()
{
    return trKey(u"auth.notify.pinLoginTitle"_s);
}

// The screen keeps no hashes; an empty PIN hash still tells that the user has a PIN.
User forDisplay(const User& user)
{
    User shown = user;
    shown.passwordHash.clear();
    if (shown.pinHash) {
        shown.pinHash = QString();
    }
    return shown;
}

QList<User> forDisplay(const QList<User>& users)
{
    QList<User> shown;
    shown.reserve(users.size());
    for (const User& user : users) {
        shown.append(forDisplay(user));
    }
    return shown;
}

// A field's required rule, once the field is checked at all.
std::optional<QString> requiredFieldError(bool checked, const QString& text, const QString& labelKey)
{
    if (!checked) {
        return std::nullopt;
    }
    return validateRequired(text, trKey(labelKey));
}

bool isAsciiDigit(QChar c)
{
    // A plain range check, because QChar::isDigit() also accepts decimal digits of other scripts.
    return c >= u'0' && c <= u'9';
}

} // namespace

LoginController::LoginController(DatabaseService& db)
    : m_users(db)
    , m_settings(db)
{
    storeName = kDefaultStoreName;
    // These bindings are evaluated again when a property they read changes, so no method has to
    // update the results. Assigning a plain value to one of them would remove its binding.
    defaultCredentialsHintVisible.setBinding(
        [this] { return !pinMode.value() && showDefaultCredentialsHint.value(); });
    canSubmitPin.setBinding(
        [this] { return pinText.value().size() >= kPinMinLength && !isSigningIn.value(); });
    // Strictly greater: a total that exactly fills one page needs no pager.
    showsPinPagination.setBinding([this] { return pinUsersTotal.value() > kPinPageSize; });
}

LoginController::LoginController()
    : LoginController(DatabaseService::instance())
{
}

LoginController::~LoginController() = default;

QCoro::Task<> LoginController::init()
{
    // Following starts before the first load, so that a change arriving during that load can still
    // lead to a refresh.
    m_changes.follow(this, {DataDomain::users, DataDomain::settings}, u"LoginController.refresh"_s,
        [this] { return refresh(); });
    co_await refresh();
}

void LoginController::close()
{
    m_changes.stop();
}

std::optional<QString> LoginController::usernameError() const
{
    return requiredFieldError(usernameChecked.value(), username.value(), u"auth.field.username"_s);
}

std::optional<QString> LoginController::passwordError() const
{
    return requiredFieldError(passwordChecked.value(), password.value(), u"auth.field.password"_s);
}

QString LoginController::pinPagerText() const
{
    return pageRangeText(pinUsersTotal.value(), pinPage.value(), kPinPageSize);
}

bool LoginController::hasPreviousPinPage() const
{
    return summarizePage(pinUsersTotal.value(), pinPage.value(), kPinPageSize).hasPrevious;
}

bool LoginController::hasNextPinPage() const
{
    return summarizePage(pinUsersTotal.value(), pinPage.value(), kPinPageSize).hasNext;
}

void LoginController::setUsername(const QString& text)
{
    username = text;
    // From the first edit on, an empty name counts as an error; an untouched field shows none
    // until sign-in is attempted.
    usernameChecked = true;
}

void LoginController::setPassword(const QString& text)
{
    password = text;
    passwordChecked = true;
}

void LoginController::submitUsername()
{
    Q_EMIT focusRequested(LoginFocus::password);
}

void LoginController::togglePasswordVisibility()
{
    passwordObscured = !passwordObscured.value();
}

QCoro::Task<> LoginController::signInWithPassword()
{
    // Ignores a second submit while a sign-in, by password or PIN, is still running, as both share
    // this flag.
    if (isSigningIn.value()) {
        co_return;
    }
    // Both flags must be raised before the errors are read: an unchecked field reports no error,
    // so untouched empty fields would otherwise pass.
    usernameChecked = true;
    passwordChecked = true;
    if (usernameError() || passwordError()) {
        co_return;
    }
    QPointer<LoginController> self(this);
    // The values are copied so that edits made during the wait do not alter the attempt, and the
    // lambda needs no access to the controller.
    const QString name = username.value();
    const QString secret = password.value();
    const std::optional<User> user = co_await guard(
        this, [name, secret] { return sessionService().signInWithPassword(name, secret); }, loginTitle(),
        &isSigningIn);
    // The wait may outlive the screen, so no member may be touched before this test.
    if (!self) {
        co_return;
    }
    if (!user) {
        Q_EMIT focusRequested(LoginFocus::password);
        co_return;
    }
    enterAfterSignIn();
}

// Switching either way discards the typed PIN, and leaving PIN mode also drops the picked user.
// Setting the current mode again does nothing, so it neither clears input nor moves the focus.
void LoginController::setPinMode(bool on)
{
    if (on == pinMode.value()) {
        return;
    }
    pinMode = on;
    pinText = QString();
    if (on) {
        Q_EMIT focusRequested(LoginFocus::pinPanel);
        return;
    }
    selectedPinUser = std::nullopt;
    Q_EMIT focusRequested(LoginFocus::username);
}

QCoro::Task<> LoginController::searchPinUsers(QString text)
{
    pinSearch = text;
    // A new search starts at its first page, as the old page number belonged to a different
    // result.
    pinPage = 1;
    co_await loadStoreAndUsers();
}

QCoro::Task<> LoginController::goToPinPage(int page)
{
    // Only the lower bound is enforced here; a page past the end is corrected when the load
    // fetches its result.
    pinPage = qMax(1, page);
    co_await loadStoreAndUsers();
}

void LoginController::selectPinUser(const User& user)
{
    // A user without a PIN cannot be picked. The notice leaves any earlier selection and its typed
    // digits as they were.
    if (!user.hasPin()) {
        notifyInfo(pinLoginTitle(), trKey(u"auth.notify.noPinConfigured"_s, {{u"name"_s, user.fullName}}));
        return;
    }
    selectedPinUser = forDisplay(user);
    pinText = QString();
    Q_EMIT focusRequested(LoginFocus::pinPanel);
}

void LoginController::clearPinUser()
{
    selectedPinUser = std::nullopt;
    pinText = QString();
}

void LoginController::appendPinDigit(QChar digit)
{
    // Digits are dropped while a sign-in runs, before a user is picked and once the PIN is full,
    // so the text cannot grow past its maximum through this method.
    if (isSigningIn.value() || !selectedPinUser.value() || pinText.value().size() >= kPinMaxLength
        || !isAsciiDigit(digit)) {
        return;
    }
    pinText = pinText.value() + digit;
    // Reaching the maximum length submits by itself. A shorter PIN has to be submitted explicitly,
    // since more digits could still follow.
    if (pinText.value().size() == kPinMaxLength) {
        startPinSignIn();
    }
}

void LoginController::removeLastPinDigit()
{
    QString text = pinText.value();
    if (!text.isEmpty()) {
        text.chop(1);
        pinText = text;
    }
}

void LoginController::clearPin()
{
    pinText = QString();
}

QCoro::Task<> LoginController::signInWithPin()
{
    if (isSigningIn.value()) {
        co_return;
    }
    // A copy, because the selection can be changed or cleared by a refresh while the sign-in is
    // waiting.
    const std::optional<User> picked = selectedPinUser.value();
    if (!picked) {
        notifyInfo(pinLoginTitle(), trKey(u"auth.notify.selectUserFirst"_s));
        co_return;
    }
    // Enter can arrive with any number of digits, so the minimum is checked here and not left to
    // canSubmitPin.
    if (pinText.value().size() < kPinMinLength) {
        notifyError(loginTitle(),
            trKey(u"auth.notify.pinLengthRange"_s,
                {{u"min"_s, QString::number(kPinMinLength)}, {u"max"_s, QString::number(kPinMaxLength)}}));
        co_return;
    }
    QPointer<LoginController> self(this);
    const QString name = picked->username;
    const QString pin = pinText.value();
    const std::optional<User> user = co_await guard(
        this, [name, pin] { return sessionService().signInWithPin(name, pin); }, loginTitle(), &isSigningIn);
    if (!self) {
        co_return;
    }
    if (!user) {
        // The picked user stays picked: only the PIN is asked for again.
        pinText = QString();
        Q_EMIT focusRequested(LoginFocus::pinPanel);
        co_return;
    }
    enterAfterSignIn();
}

// Returns true for the keys it handles, even when nothing changes, as with Backspace on an empty
// PIN. Other keys return false and leave the state alone.
bool LoginController::handlePinKey(int key, const QString& text)
{
    switch (key) {
    case Qt::Key_Backspace:
        removeLastPinDigit();
        return true;
    case Qt::Key_Delete:
        clearPin();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        startPinSignIn();
        return true;
    case Qt::Key_Escape:
        clearPinUser();
        return true;
    default:
        break;
    }
    // Only ASCII digits: an Arabic-Indic digit typed here is not taken for a PIN digit.
    if (text.size() == 1 && isAsciiDigit(text.at(0))) {
        appendPinDigit(text.at(0));
        return true;
    }
    return false;
}

void LoginController::startPinSignIn()
{
    // Callers here are not coroutines, so the sign-in runs detached. signInWithPin() makes its own
    // checks, which is why they can call this without any.
    runDetached(u"LoginController.signInWithPin"_s, signInWithPin());
}

void LoginController::enterAfterSignIn()
{
    // Cleared first, while the controller still exists.
    password = QString();
    pinText = QString();
    // Replacing the stack closes this route, and with it this controller: nothing here may run
    // after the navigation.
    const SessionService* session = findSessionService();
    // The landing route depends on the new user's permissions and on the café features, so it can
    // be worked out only after the sign-in has succeeded.
    const QString route = landingRoute(
        [session](Permission permission) { return session && session->hasPermission(permission); },
        cafeFeaturesEnabled());
    services().get<Router>().clearAndGo(route);
}

QCoro::Task<> LoginController::refresh()
{
    QPointer<LoginController> self(this);
    co_await loadStoreAndUsers();
    if (!self) {
        co_return;
    }
    co_await checkDefaultCredentials();
}

QCoro::Task<> LoginController::loadStoreAndUsers()
{
    // The flag stays up until the last of overlapping loads has ended.
    const LoadTicket ticket = m_loads.begin();
    co_await guard(
        this, [this, ticket] { return readPickerPage(ticket); }, loginTitle());
}

QCoro::Task<> LoginController::readPickerPage(LoadTicket ticket)
{
    QPointer<LoginController> self(this);
    // Local copies keep the repositories usable across the waits, even if the controller goes
    // away.
    const SettingsRepository settings = m_settings;
    const UserRepository users = m_users;
    // Page and search text are read together before the first wait, so the query describes one
    // moment even if the user types on.
    const int requestedPage = pinPage.value();
    const std::optional<QString> search = emptyToNull(pinSearch.value());

    // A closed screen, or one that has started a newer load, asks for nothing more.
    const auto superseded = [&] { return !self || !ticket.isCurrent(); };
    const std::optional<QString> store = co_await settings.get(kStoreNameKey);
    if (superseded()) {
        co_return;
    }
    // A page beyond the end (users left while it was open) shows the last one.
    auto fetch = [users, search](int page) { return users.search(page, kPinPageSize, false, search); };
    const PagedResult<User> found
        = co_await fetchPageOrLast<PagedResult<User>>(fetch, requestedPage, kPinPageSize);
    if (superseded()) {
        co_return;
    }
    // Assignment begins only after both reads and the last ticket check, so a superseded load
    // leaves no mixture of old and new values. Without a stored name the default is shown.
    storeName = store.value_or(kDefaultStoreName);
    // Takes the page actually delivered: if page 3 was requested and only two remain, the pager
    // moves to 2.
    pinPage = found.page;
    pinUsers = forDisplay(found.items);
    pinUsersTotal = found.total;
    // The picked user is read separately, as the current page or search may not contain them.
    co_await refreshPickedUser();
}

QCoro::Task<> LoginController::refreshPickedUser()
{
    const std::optional<User> picked = selectedPinUser.value();
    if (!picked) {
        co_return;
    }
    QPointer<LoginController> self(this);
    const UserRepository users = m_users;
    const std::optional<User> fresh = co_await users.findById(picked->id);
    if (!self) {
        co_return;
    }
    // The selection is read again after the wait, and the ids are compared so that an answer about
    // the earlier user is not applied to a new one.
    const std::optional<User> current = selectedPinUser.value();
    if (!current || current->id != picked->id) {
        co_return; // somebody else was picked meanwhile
    }
    // Someone deleted, deactivated or left without a PIN can no longer sign in this way, so the
    // typed digits go together with the selection.
    if (!fresh || !fresh->isActive || !fresh->hasPin()) {
        selectedPinUser = std::nullopt;
        pinText = QString();
        co_return;
    }
    // Only the shown data is replaced; digits already typed stay, so a background refresh does not
    // interrupt PIN entry.
    selectedPinUser = forDisplay(*fresh);
}

QCoro::Task<> LoginController::checkDefaultCredentials()
{
    QPointer<LoginController> self(this);
    // A ticket series separate from the page loads, so turning a page does not cancel this check.
    const LoadTicket ticket = m_hintChecks.begin();
    const bool inUse = co_await defaultCredentialsInUse(m_users);
    if (!self || !ticket.isCurrent()) {
        co_return;
    }
    showDefaultCredentialsHint = inUse;
}

} // namespace zavod
