/*
 * Lays out the sign-in card and swaps its body between the password form and the PIN panel. The
 * controller holds the state: a click on the mode switch is passed to it, and the change of its
 * pinMode property comes back through a notifier that redraws the switch and the body. A body
 * change on a visible card is cross-faded, using a picture of the old body over the real new one.
 * Each new fade first clears away the one before it, since both share the same members and the
 * same two pages.
 */
#include "users/ui/login_card.h"

#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/glyph_badge.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "users/login_controller.h"
#include "users/ui/login_mode_switch.h"
#include "users/ui/password_sign_in_form.h"
#include "users/ui/pin_sign_in_panel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kBadgeSize = 44;
constexpr int kBadgeGlyphSize = 22;
constexpr int kBrandLabelSize = 12;
constexpr int kTitleSize = 24;
constexpr int kSubtitleSize = 14;
constexpr int kHintSize = 13;
constexpr int kPadding = 26;

// A tinted box for the first-run hint.
class HintBox final : public QFrame {
protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = activeTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withOpacity(theme.scheme.primary, 0.35), 1.0));
        painter.setBrush(withOpacity(theme.scheme.primary, theme.isDark() ? 0.14 : 0.07));
        // A pen 1 wide is centred on its path, so the path is moved in by half of that. In a box
        // 100 wide it runs from 0.5 to 99.5 and the border covers 0 to 100, with nothing cut off
        // at the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// The hint with the gap above it, so that hiding it leaves no gap behind.
QWidget* buildHint()
{
    auto* box = new HintBox;
    auto* icon = new GlyphView(IconGlyph::info, 18, [](const AppTheme& t) { return t.scheme.primary; });
    auto* text = new QLabel(trKey(u"auth.defaultCredsHint"_s));
    text->setFont(activeTheme().font(kHintSize));
    text->setWordWrap(true);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    auto* spaced = new QWidget;
    spaced->setObjectName(u"defaultCredentialsHint"_s);
    auto* column = new QVBoxLayout(spaced);
    column->setContentsMargins(0, 16, 0, 0);
    column->addWidget(box);
    return spaced;
}

} // namespace

LoginCard::LoginCard(LoginController* controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(controller)
{
    const AppTheme& theme = activeTheme();
    setObjectName(u"loginCard"_s);
    setStyleRole(this, u"card"_s);
    setMaximumWidth(kMaxWidth);
    // Maximum makes the size hint the upper limit for the height, so spare room in the parent does
    // not stretch the card.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    // Latin in an Arabic card still sits on the start side.
    auto* brand = new AutoDirectionText(u"ZAVOD POS"_s);
    QFont brandFont = theme.font(kBrandLabelSize, QFont::Bold);
    brandFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    brand->setFont(brandFont);
    brand->setMaxLines(1);
    brand->setColor(theme.scheme.primary);
    auto* title = new QLabel(trKey(u"auth.welcomeBack"_s));
    title->setFont(theme.font(kTitleSize, QFont::Bold));
    m_subtitle = new AutoDirectionText;
    m_subtitle->setObjectName(u"loginSubtitle"_s);
    m_subtitle->setFont(theme.font(kSubtitleSize));
    m_subtitle->setColor(theme.scheme.onSurfaceVariant);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(brand);
    titles->addWidget(title);
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new GlyphBadge(IconGlyph::lock, GlyphBadge::Look::brand, kBadgeSize, kBadgeGlyphSize),
        0, Qt::AlignVCenter);
    header->addLayout(titles, 1);

    m_modeSwitch = new LoginModeSwitch;
    m_form = new PasswordSignInForm(controller);
    m_pinPanel = new PinSignInPanel(controller);
    m_body = new QStackedWidget;
    // The first page added becomes the current one, so the form is the starting body until
    // renderMode() picks another.
    m_body->addWidget(m_form);
    m_body->addWidget(m_pinPanel);
    m_hint = buildHint();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);
    column->addLayout(header);
    column->addSpacing(10);
    column->addWidget(m_subtitle);
    column->addSpacing(18);
    column->addWidget(m_modeSwitch);
    column->addSpacing(18);
    column->addWidget(m_body);
    column->addWidget(m_hint);

    // The body is not switched here. That happens in renderMode() when pinMode changes, so a
    // change made by other code takes the same path as a click.
    connect(m_modeSwitch, &LoginModeSwitch::chosen, this, [this](bool pinMode) {
        if (m_controller) {
            m_controller->setPinMode(pinMode);
        }
    });
    connect(controller, &LoginController::focusRequested, this, &LoginCard::moveFocus);
    // The notifiers must be kept, as destroying one ends its subscription. They do not run when
    // added, which is why the hint, the store name and the mode are each set once below.
    m_watches.push_back(controller->pinMode.addNotifier([this] { renderMode(true); }));
    m_watches.push_back(controller->storeName.addNotifier([this] { renderStore(); }));
    m_watches.push_back(controller->defaultCredentialsHintVisible.addNotifier(
        [this] { m_hint->setVisible(m_controller->defaultCredentialsHintVisible.value()); }));
    m_hint->setVisible(controller->defaultCredentialsHintVisible.value());
    renderStore();
    // The first rendering is not animated, as there is no earlier body the user has seen.
    renderMode(false);
}

QWidget* LoginCard::currentBody() const
{
    return m_body->currentWidget();
}

// Focus is placed on the first show only. Later show events, such as after the window was hidden,
// leave it where the user had it.
void LoginCard::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    if (!m_focusedOnce && m_controller) {
        m_focusedOnce = true;
        moveFocus(m_controller->pinMode.value() ? LoginFocus::pinPanel : LoginFocus::username);
    }
}

void LoginCard::renderStore()
{
    // The isolate lets the store name take its direction from its own first strong letter without
    // reordering the sentence around it.
    m_subtitle->setText(
        trKey(u"auth.signInTo"_s, {{u"store"_s, firstStrongIsolate(m_controller->storeName.value())}}));
}

void LoginCard::renderMode(bool animate)
{
    const bool pinMode = m_controller->pinMode.value();
    m_modeSwitch->setPinMode(pinMode);
    QWidget* next = pinMode ? static_cast<QWidget*>(m_pinPanel) : m_form;
    // The stack takes the height of the shown body only, not of the taller of the two.
    for (QWidget* page : {static_cast<QWidget*>(m_form), static_cast<QWidget*>(m_pinPanel)}) {
        // This comes before the early return below because the first call may find the right page
        // already current, and its size policies still have to be set.
        page->setSizePolicy(
            QSizePolicy::Preferred, page == next ? QSizePolicy::Maximum : QSizePolicy::Ignored);
    }
    QWidget* previous = m_body->currentWidget();
    if (previous == next) {
        return;
    }
    // Must run before the snapshot: a body still fading in carries an opacity effect and would be
    // grabbed half transparent.
    finishCrossFade();
    // Grabbed while the old body is still the current page. Without animation, or when the card is
    // not visible, the null pixmap makes the switch immediate.
    const QPixmap snapshot = animate && previous && isVisible() ? previous->grab() : QPixmap();
    m_body->setCurrentWidget(next);
    if (snapshot.isNull()) {
        return;
    }
    auto* ghost = new QLabel(m_body);
    ghost->setPixmap(snapshot);
    // The ghost lies over the new body, so clicks have to pass through it to reach the real fields
    // during the fade.
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The pixmap is in device pixels and the geometry is not. At a pixel ratio of 2, a body 388
    // wide is grabbed as 776 and placed as 388 again.
    ghost->setGeometry(QRect(QPoint(0, 0), snapshot.deviceIndependentSize().toSize()));
    auto* ghostOpacity = new QGraphicsOpacityEffect(ghost);
    ghost->setGraphicsEffect(ghostOpacity);
    ghost->show();
    ghost->raise();
    auto* nextOpacity = new QGraphicsOpacityEffect(next);
    nextOpacity->setOpacity(0.0);
    next->setGraphicsEffect(nextOpacity);
    m_ghost = ghost;

    auto* fade = new QVariantAnimation(this);
    fade->setDuration(kCrossFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The two opacities add up to 1. After 45 of the 180 ms the value is 0.25, so the new body is
    // at 0.25 and the ghost at 0.75.
    connect(fade, &QVariantAnimation::valueChanged, this, [ghostOpacity, nextOpacity](const QVariant& value) {
        nextOpacity->setOpacity(value.toReal());
        ghostOpacity->setOpacity(1.0 - value.toReal());
    });
    connect(fade, &QVariantAnimation::finished, this, &LoginCard::finishCrossFade);
    m_fade = fade;
    fade->start();
}

// Serves both the natural end of a fade and its interruption by the next one, and does nothing
// harmful when no fade exists.
void LoginCard::finishCrossFade()
{
    if (m_fade) {
        // Stopped before the effects go, because the animation's lambda holds plain pointers to
        // them and must not run again afterwards.
        m_fade->stop();
        m_fade->deleteLater();
    }
    if (m_ghost) {
        m_ghost->deleteLater();
    }
    // An effect left on a body would keep rendering it offscreen.
    m_form->setGraphicsEffect(nullptr);
    // Setting a null effect also deletes the old one, so both bodies are ready for a new fade.
    m_pinPanel->setGraphicsEffect(nullptr);
}

void LoginCard::moveFocus(LoginFocus focus)
{
    switch (focus) {
    case LoginFocus::username:
        m_form->usernameField()->setFocus(Qt::OtherFocusReason);
        break;
    case LoginFocus::password:
        m_form->passwordField()->setFocus(Qt::OtherFocusReason);
        break;
    case LoginFocus::pinPanel:
        m_pinPanel->setFocus(Qt::OtherFocusReason);
        break;
    }
}

} // namespace zavod
