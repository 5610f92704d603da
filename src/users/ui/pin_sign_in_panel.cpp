/*
 * Runs sign-in by PIN in two steps: pick a user from a searchable, paged list, then enter the PIN
 * on a keypad or keyboard. The list, the picked user and the PIN live in the controller; the panel
 * sends user actions there and redraws when its properties change. A picked user flips the stacked
 * widget from the list page to the PIN page, and clearing the user flips it back. The constructor
 * builds both pages before it subscribes and renders, since the render methods use their widgets.
 */
#include "users/ui/pin_sign_in_panel.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/progress_ring.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"
#include "users/login_controller.h"
#include "users/ui/pin_dots.h"
#include "users/ui/pin_keypad.h"
#include "users/ui/pin_user_tile.h"
#include "users/ui/user_avatar.h"
#include "users/user_display.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {
constexpr int kTitleSize = 15;
constexpr int kHeaderAvatarSize = 44;
constexpr int kNameSize = 15;
constexpr int kLineSize = 12;
constexpr int kHelpSize = 12;
constexpr int kRingDiameter = 24;

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    setStyleRole(line, u"divider"_s);
    return line;
}

} // namespace

PinSignInPanel::PinSignInPanel(LoginController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(u"pinPanel"_s);
    // The panel takes the PIN keys once a user is picked; Tab passes over it, since it has
    // nothing of its own to show focused.
    setFocusPolicy(Qt::ClickFocus);
    m_pages = new QStackedWidget;
    // The builders read m_controller and fill the member widgets, so they run before the first
    // notifier is registered.
    m_picker = buildPicker();
    m_picked = buildPicked();
    m_pages->addWidget(m_picker);
    m_pages->addWidget(m_picked);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_pages);

    // The page switch and the header follow the same property, so the PIN page shows the newly
    // picked user's details when it appears.
    m_watches.push_back(controller->selectedPinUser.addNotifier([this] {
        renderPage();
        renderPicked();
    }));
    m_watches.push_back(controller->pinUsers.addNotifier([this] { renderUsers(); }));
    // The end of loading matters twice: the ring may have to give way to the rows or the empty
    // notice, and an Enter pressed during the search can now be answered.
    m_watches.push_back(controller->isLoadingUsers.addNotifier([this] {
        renderListState();
        pickSingleMatch();
    }));
    m_watches.push_back(controller->pinUsersTotal.addNotifier([this] { renderPagination(); }));
    m_watches.push_back(controller->pinPage.addNotifier([this] { renderPagination(); }));
    m_watches.push_back(controller->pinText.addNotifier([this] { renderPin(); }));
    m_watches.push_back(controller->isSigningIn.addNotifier([this] { renderPin(); }));
    // Notifiers report changes only, so the present state is drawn by hand. The list state needs
    // no call here because renderUsers() ends with it.
    renderUsers();
    renderPagination();
    renderPage();
    renderPicked();
    renderPin();
}

QWidget* PinSignInPanel::buildPicker()
{
    const AppTheme& theme = activeTheme();
    auto* page = new QWidget;
    auto* title = new QLabel(trKey(u"auth.pin.whoSigningIn"_s));
    title->setFont(theme.font(kTitleSize, QFont::DemiBold));

    m_search = new SearchField;
    m_search->setObjectName(u"pinSearch"_s);
    m_search->setHint(trKey(u"auth.pin.searchHint"_s));
    // The field takes over the search text the controller already has, so a rebuilt panel matches
    // the list it shows.
    m_search->setText(m_controller->pinSearch.value());
    connect(m_search, &SearchField::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"LoginController.searchPinUsers"_s, m_controller->searchPinUsers(text));
        }
    });
    // Enter picks the one user the search found, once the search has answered.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // The wish is recorded first and then tried. If the users are still loading,
        // pickSingleMatch() returns with the flag still set, and a later call from the list or
        // loading notifier completes it.
        m_pickSingleMatch = true;
        pickSingleMatch();
    });
    // Typing again withdraws an earlier Enter, so a result for the new text does not pick someone
    // without a fresh key press.
    connect(m_search, &QLineEdit::textEdited, this, [this] { m_pickSingleMatch = false; });

    m_ring = new ProgressRing(kRingDiameter, 2.5);
    auto* ringBox = new QWidget;
    auto* ringLayout = new QVBoxLayout(ringBox);
    ringLayout->addWidget(m_ring, 0, Qt::AlignCenter);

    auto* listContent = new QWidget;
    m_listColumn = new QVBoxLayout(listContent);
    m_listColumn->setContentsMargins(0, 4, 0, 4);
    m_listColumn->setSpacing(0);
    // The stretch pushes the rows to the top of the box. It has to stay the last item, as
    // renderUsers() inserts before it and removes everything in front of it.
    m_listColumn->addStretch(1);
    m_listScroll = new ScrollPanel(listContent);
    // Tab goes from the search field straight to the rows: the scrolling box around them has
    // nothing to show focused.
    m_listScroll->setFocusPolicy(Qt::NoFocus);

    m_empty = new EmptyStateView(IconGlyph::person, trKey(u"auth.pin.noUsersFound"_s));
    m_empty->setMessage(trKey(u"auth.pin.tryDifferentSearch"_s));

    m_listBox = new QStackedWidget;
    // The fixed height keeps the search field and pager in place while the box changes between
    // ring, rows and empty notice.
    m_listBox->setFixedHeight(kListHeight);
    // The ring has to be added first: renderListState() selects it by index 0, while the other two
    // are selected by pointer.
    m_listBox->addWidget(ringBox);
    m_listBox->addWidget(m_listScroll);
    m_listBox->addWidget(m_empty);
    auto* frame = new QFrame;
    setStyleRole(frame, u"card"_s);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);
    frameLayout->addWidget(m_listBox);

    m_pager = new PaginationBar;
    m_pager->setCompact(true);
    connect(m_pager, &PaginationBar::pageRequested, this, [this](int pageNumber) {
        if (m_controller) {
            runDetached(u"LoginController.goToPinPage"_s, m_controller->goToPinPage(pageNumber));
        }
    });

    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(title);
    column->addWidget(m_search);
    column->addWidget(frame);
    column->addWidget(m_pager);
    column->addStretch(1);
    return page;
}

// Builds the PIN page without any user data; renderPicked() fills the header and renderPin() sets
// the dots, the keys and the button.
QWidget* PinSignInPanel::buildPicked()
{
    const AppTheme& theme = activeTheme();
    auto* page = new QWidget;
    m_avatar = new UserAvatar(kHeaderAvatarSize);
    m_name = new AutoDirectionText;
    m_name->setFont(theme.font(kNameSize, QFont::DemiBold));
    m_name->setMaxLines(1);
    m_name->setElide(true);
    m_line = new AutoDirectionText;
    m_line->setFont(theme.font(kLineSize));
    m_line->setMaxLines(1);
    m_line->setElide(true);
    m_line->setColor(theme.scheme.onSurfaceVariant);
    m_notYou = new AppButton(trKey(u"auth.pin.notYou"_s), AppButtonVariant::text);
    m_notYou->setObjectName(u"pinNotYou"_s);
    m_notYou->setOnPressed([this] {
        if (m_controller) {
            m_controller->clearPinUser();
            // The "not you" button belongs to the page being left, and a hidden widget cannot hold
            // the focus. The panel takes it explicitly, so that Qt does not choose another widget.
            setFocus(Qt::OtherFocusReason);
        }
    });

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(m_name);
    names->addWidget(m_line);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(m_avatar);
    header->addLayout(names, 1);
    header->addWidget(m_notYou);

    m_dots = new PinDots;
    m_keypad = new PinKeypad;
    // Keypad presses and typed keys both end in the controller, so the dots are drawn from its PIN
    // text and not from what was pressed here.
    connect(m_keypad, &PinKeypad::digitPressed, this, [this](QChar digit) {
        if (m_controller) {
            m_controller->appendPinDigit(digit);
        }
    });
    connect(m_keypad, &PinKeypad::clearPressed, this, [this] {
        if (m_controller) {
            m_controller->clearPin();
        }
    });
    connect(m_keypad, &PinKeypad::backspacePressed, this, [this] {
        if (m_controller) {
            m_controller->removeLastPinDigit();
        }
    });

    m_signIn = new AppButton(trKey(u"auth.signIn"_s), AppButtonVariant::primary);
    m_signIn->setObjectName(u"pinSignIn"_s);
    m_signIn->setGlyph(IconGlyph::signIn);
    // No press handler is set here, because it depends on whether the PIN can be submitted;
    // renderPin() installs or removes it.
    m_signIn->setExpand(true);

    auto* help = new QLabel(trKey(u"auth.pin.help"_s));
    help->setFont(theme.font(kHelpSize));
    help->setWordWrap(true);
    help->setAlignment(Qt::AlignCenter);
    setStyleRole(help, u"muted"_s);

    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addLayout(header);
    column->addWidget(m_dots);
    column->addWidget(m_keypad);
    column->addWidget(m_signIn);
    column->addWidget(help);
    column->addStretch(1);
    return page;
}

bool PinSignInPanel::showsPicker() const
{
    return m_pages->currentWidget() == m_picker;
}

QWidget* PinSignInPanel::listState() const
{
    return m_listBox->currentWidget();
}

void PinSignInPanel::keyPressEvent(QKeyEvent* event)
{
    // A key that reached the panel from a focused child (the search field, a row) is not a PIN key.
    const QWidget* focus = QApplication::focusWidget();
    const bool fromChild = focus && focus != this && isAncestorOf(focus);
    // The controller decides whether a key belongs to the PIN and answers true if it used it.
    // Other keys go on to QWidget, which leaves them for the parent, so shortcuts further up still
    // work.
    if (!fromChild && m_controller && m_controller->handlePinKey(event->key(), event->text())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PinSignInPanel::renderPage()
{
    const bool picked = m_controller->selectedPinUser.value().has_value();
    QWidget* shown = picked ? m_picked : m_picker;
    // The panel is as tall as the page it shows, not as the taller of the two.
    for (QWidget* page : {m_picker, m_picked}) {
        // QStackedWidget normally takes the height of its tallest page. A page with an Ignored
        // vertical policy adds no height to that, so the hint comes from the visible page alone.
        // Both policies are set again on each switch, because the roles of the pages swap.
        page->setSizePolicy(
            QSizePolicy::Preferred, page == shown ? QSizePolicy::Maximum : QSizePolicy::Ignored);
    }
    m_pages->setCurrentWidget(shown);
}

// Rebuilds the rows from scratch for the controller's present list: old tiles and dividers go, new
// ones are inserted, then the list state and a waiting Enter are handled.
void PinSignInPanel::renderUsers()
{
    for (PinUserTile* tile : std::as_const(m_tiles)) {
        // Deferred deletion lets a tile that is still handling its own click finish first, in case
        // the list changes in response to it.
        tile->deleteLater();
    }
    m_tiles.clear();
    // Everything but the closing stretch: the rows and their dividers.
    while (m_listColumn->count() > 1) {
        QLayoutItem* item = m_listColumn->takeAt(0);
        // The tiles were scheduled for deletion above, so only the dividers are handled here.
        // takeAt() gives up the layout item but not its widget, which is why the two are deleted
        // separately.
        if (QWidget* widget = item->widget(); widget && !qobject_cast<PinUserTile*>(widget)) {
            widget->deleteLater();
        }
        delete item;
    }
    const QList<User> users = m_controller->pinUsers.value();
    // Dividers go between rows, not before the first. Three users give three tiles and two
    // dividers, six items with the stretch. Inserting at count() - 1 puts each new item after the
    // earlier rows and before the stretch.
    for (qsizetype i = 0; i < users.size(); ++i) {
        if (i > 0) {
            m_listColumn->insertWidget(m_listColumn->count() - 1, divider());
        }
        auto* tile = new PinUserTile(users.at(i));
        connect(tile, &PinUserTile::picked, this, [this](const User& user) {
            if (m_controller) {
                m_controller->selectPinUser(user);
            }
        });
        m_listColumn->insertWidget(m_listColumn->count() - 1, tile);
        m_tiles << tile;
    }
    renderListState();
    // Comes last because it counts m_tiles, which has to describe the new list by then.
    pickSingleMatch();
}

// Completes an Enter from the search field. It is called when Enter is pressed, when the rows are
// rebuilt and when loading changes, and does nothing unless an Enter is waiting and loading has
// ended.
void PinSignInPanel::pickSingleMatch()
{
    if (!m_pickSingleMatch || !m_controller || m_controller->isLoadingUsers.value()) {
        return;
    }
    // Cleared before the click, since picking a user sets off notifiers that may lead back here.
    // It is also dropped when there are no matches or several, so one Enter is answered at most
    // once.
    m_pickSingleMatch = false;
    if (m_tiles.size() == 1 && showsPicker()) {
        // Clicking the tile sends the choice through the same signal as a row picked by hand, so
        // there is one way to select a user.
        m_tiles.first()->click();
    }
}

void PinSignInPanel::renderListState()
{
    const bool empty = m_controller->pinUsers.value().isEmpty();
    // The ring appears only when there are no rows yet. If rows are present during a reload they
    // stay visible, which avoids flicker between searches and pages.
    if (empty && m_controller->isLoadingUsers.value()) {
        m_listBox->setCurrentIndex(0);
    } else if (!empty) {
        m_listBox->setCurrentWidget(m_listScroll);
    } else {
        m_listBox->setCurrentWidget(m_empty);
    }
}

// Runs when the total or the page number changes. The page size is the controller's own constant,
// so the bar counts pages the way the controller does.
void PinSignInPanel::renderPagination()
{
    m_pager->setVisible(m_controller->showsPinPagination.value());
    m_pager->setState(
        m_controller->pinUsersTotal.value(), m_controller->pinPage.value(), LoginController::kPinPageSize);
}

void PinSignInPanel::renderPicked()
{
    const std::optional<User> user = m_controller->selectedPinUser.value();
    if (!user) {
        // With no user picked the header keeps its former contents; renderPage() has put the list
        // page in front, so they are not seen.
        return;
    }
    m_avatar->setInitials(userInitials(*user));
    m_name->setText(user->fullName);
    m_line->setText(userLine(*user));
}

// Brings the PIN page in line with the PIN text and the busy state. During a sign-in the keypad is
// disabled and the button shows its loading state.
void PinSignInPanel::renderPin()
{
    const bool busy = m_controller->isSigningIn.value();
    m_dots->setFilledCount(static_cast<int>(m_controller->pinText.value().size()));
    m_keypad->setKeysEnabled(!busy);
    m_signIn->setLoading(busy);
    // The condition is read again on each change of PIN text or busy state. The handler is
    // replaced as a whole, so running this repeatedly does not pile up handlers and one press
    // starts one sign-in.
    if (m_controller->canSubmitPin.value()) {
        m_signIn->setOnPressed([this] {
            if (m_controller) {
                runDetached(u"LoginController.signInWithPin"_s, m_controller->signInWithPin());
            }
        });
    } else {
        // An empty handler takes away the one set earlier, so after a digit is deleted the button
        // no longer starts a sign-in with a PIN that cannot be submitted.
        m_signIn->setOnPressed({});
    }
}

} // namespace zavod
