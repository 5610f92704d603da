#include "cafe/ui/lan_qr_card.h"

#include "cafe/lan_server_status.h"
#include "core/translations.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The box shown in place of the code: at least as tall as the code, an icon and the message.
QFrame* placeholderBox(const QString& message, int size)
{
    auto* box = new QFrame;
    box->setObjectName(u"lanQrPlaceholder"_s);
    box->setMinimumHeight(size);
    box->setStyleSheet(u"QFrame#lanQrPlaceholder { border: 1px solid %1; border-radius: 10px; }"_s.arg(
        cssColor(activeTheme().scheme.outlineVariant)));
    auto* icon = new GlyphView(
        IconGlyph::barcode, 40, [](const AppTheme& theme) { return theme.scheme.onSurfaceVariant; });
    auto* text = new QLabel(message);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(activeTheme().font(13));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(text);
    column->addStretch(1);
    return box;
}

} // namespace

LanQrCard::LanQrCard(LanQrTarget target, int size, QWidget* parent, std::chrono::milliseconds refreshEvery)
    : QFrame(parent)
    , m_target(target)
    , m_size(size)
{
    const bool waiter = target == LanQrTarget::waiter;
    setObjectName(u"lanQrCard"_s);
    setStyleSheet(u"QFrame#lanQrCard { border: 1px solid %1; border-radius: 12px; }"_s.arg(
        cssColor(activeTheme().scheme.outlineVariant)));

    auto* icon = new GlyphView(waiter ? IconGlyph::serviceBell : IconGlyph::dialpad, 20,
        [](const AppTheme& theme) { return theme.scheme.primary; });
    auto* title
        = new QLabel(trKey(waiter ? u"settings.cafe.qr.waiterTitle"_s : u"settings.cafe.qr.callerTitle"_s));
    title->setFont(activeTheme().font(14, QFont::Bold));
    title->setWordWrap(true);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(icon);
    header->addWidget(title, 1);
    auto* hint
        = new QLabel(trKey(waiter ? u"settings.cafe.qr.waiterHint"_s : u"settings.cafe.qr.callerHint"_s));
    hint->setFont(activeTheme().font(12));
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, activeTheme().scheme.onSurfaceVariant);
    hint->setPalette(palette);

    // The code itself comes with the phone server; until it is registered the card says the local
    // network is not available.
    m_placeholder = trKey(u"settings.cafe.qr.unavailable"_s);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(8);
    column->addLayout(header);
    column->addWidget(hint);
    column->addWidget(placeholderBox(m_placeholder, size));

    m_refresh.setInterval(refreshEvery);
    connect(&m_refresh, &QTimer::timeout, this, [] { refreshLanConnectionInfo(); });
}

QString LanQrCard::placeholderText() const
{
    return m_placeholder;
}

void LanQrCard::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    if (!m_refresh.isActive()) {
        refreshLanConnectionInfo();
        m_refresh.start();
    }
}

void LanQrCard::hideEvent(QHideEvent* event)
{
    m_refresh.stop();
    QFrame::hideEvent(event);
}

} // namespace zavod
