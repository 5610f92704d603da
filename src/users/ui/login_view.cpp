#include "users/ui/login_view.h"

#include "core/ui/app_logo.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "users/login_controller.h"
#include "users/ui/login_brand_panel.h"
#include "users/ui/login_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadialGradient>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kSideMargin = 32;

// `content` centred in a row, as wide as it may be, with what is left split on both sides.
QHBoxLayout* centredRow(QWidget* content)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(content, 100);
    row->addStretch(1);
    return row;
}

} // namespace

LoginView::LoginView(LoginController* controller, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"loginView"_s);
    m_brand = new LoginBrandPanel(controller);
    m_brandSide = new QWidget;
    auto* brandColumn = new QVBoxLayout(m_brandSide);
    brandColumn->setContentsMargins(kSideMargin * 2, kSideMargin, kSideMargin, kSideMargin);
    brandColumn->addStretch(1);
    brandColumn->addLayout(centredRow(m_brand));
    brandColumn->addStretch(1);

    m_narrowLogo = new AppLogo(kNarrowLogoWidth, std::nullopt, !activeTheme().isDark());
    // The logo's gap below it goes with it when the wide layout hides it.
    m_narrowLogoBox = new QWidget;
    auto* logoColumn = new QVBoxLayout(m_narrowLogoBox);
    logoColumn->setContentsMargins(0, 0, 0, 20);
    logoColumn->addWidget(m_narrowLogo, 0, Qt::AlignHCenter);
    m_card = new LoginCard(controller);
    auto* cardContent = new QWidget;
    auto* cardColumn = new QVBoxLayout(cardContent);
    cardColumn->setContentsMargins(kSideMargin, kSideMargin / 2, kSideMargin, kSideMargin / 2);
    cardColumn->setSpacing(0);
    cardColumn->addStretch(1);
    cardColumn->addWidget(m_narrowLogoBox);
    cardColumn->addLayout(centredRow(m_card));
    // Holds the hint's height under the card while the hint is hidden, so that the card stays
    // where it is when the hint comes or goes instead of moving to a new centre.
    m_hintRoom = new QWidget;
    m_hintRoom->setFixedHeight(0);
    cardColumn->addWidget(m_hintRoom);
    cardColumn->addStretch(1);
    m_card->hintBox()->installEventFilter(this);
    auto* cardSide = new ScrollPanel(cardContent);

    auto* halves = new QHBoxLayout(this);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(0);
    halves->addWidget(m_brandSide, 1);
    halves->addWidget(cardSide, 1);
    applyWidth(width());
}

void LoginView::resizeEvent(QResizeEvent* event)
{
    applyWidth(event->size().width());
    QWidget::resizeEvent(event);
    updateHintRoom();
}

bool LoginView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_card->hintBox()
        && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        updateHintRoom();
    }
    return QWidget::eventFilter(watched, event);
}

void LoginView::updateHintRoom()
{
    QWidget* hint = m_card->hintBox();
    int height = 0;
    if (hint->isHidden()) {
        const int width = hint->width() > 0 ? hint->width() : m_card->width();
        height = hint->hasHeightForWidth() ? hint->heightForWidth(width) : hint->sizeHint().height();
    }
    m_hintRoom->setFixedHeight(qMax(0, height));
}

void LoginView::applyWidth(int width)
{
    m_wide = width >= kWideMinWidth;
    m_brandSide->setVisible(m_wide);
    m_narrowLogoBox->setVisible(!m_wide);
}

void LoginView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        m_narrowLogo->setOnLight(!activeTheme().isDark());
    }
    QWidget::changeEvent(event);
}

void LoginView::paintEvent(QPaintEvent*)
{
    // The brand background: the page colour warmed by two soft glows of the brand gradient.
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.fillRect(rect(), theme.fixed.pageBackground);
    const qreal strength = theme.isDark() ? 0.16 : 0.10;
    const qreal reach = qMax(width(), height()) * 0.7;
    const std::pair<QPointF, QColor> glows[] = {
        {QPointF(0, 0), kBrandGradientStart},
        {QPointF(width(), height()), kBrandGradientEnd},
    };
    for (const auto& [centre, colour] : glows) {
        QRadialGradient glow(centre, reach);
        glow.setColorAt(0.0, withOpacity(colour, strength));
        glow.setColorAt(1.0, withOpacity(colour, 0.0));
        painter.fillRect(rect(), glow);
    }
}

} // namespace zavod
