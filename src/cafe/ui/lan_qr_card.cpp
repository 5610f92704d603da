/*
 * Shows the QR codes with which a phone app is paired to the phone server. A card builds a payload
 * from the service's values and gives it to a view, which shows either the code with the server's
 * details or a placeholder with the problem's message. Changes of the service's values are
 * gathered into one queued rebuild, and a payload equal to the shown one leaves the widgets alone.
 * The timer runs between show and hide and only asks for fresh network information; the card
 * itself is redrawn through the notifiers.
 */
#include "cafe/ui/lan_qr_card.h"

#include "cafe/lan_server_status.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "phone_server/lan_server_service.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Each module gets at least this many pixels, so that a phone's camera can tell them apart.
constexpr int kMinModulePixels = 3;
// Both sides together: four light modules before the code and four after it, across and down.
constexpr int kQuietModules = 8;
constexpr int kPlaceholderIcon = 40;

// The label has no parent yet; the layout it is added to gives it one. Font and colour are read
// from the theme once, here.
QLabel* mutedLabel(const QString& text, int pointSize)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(activeTheme().font(pointSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, activeTheme().scheme.onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

// Left to right inside any paragraph direction: addresses and ports read the same in Arabic.
QString leftToRight(const QString& text)
{
    // U+2066 opens a left-to-right isolate and U+2069 ends it; without the end mark the isolate
    // would run on to the end of the paragraph.
    return QChar(0x2066) + text + QChar(0x2069);
}

} // namespace

// The size is only a minimum height, so a long message can make the box taller. The style names
// the object because QLabel is a QFrame as well: a plain QFrame rule would draw the border around
// the text too.
LanQrPlaceholder::LanQrPlaceholder(const QString& message, int size, QWidget* parent)
    : QFrame(parent)
    , m_message(message)
{
    setObjectName(u"lanQrPlaceholder"_s);
    setMinimumHeight(size);
    setStyleSheet(u"QFrame#lanQrPlaceholder { border: 1px solid %1; border-radius: 10px; }"_s.arg(
        cssColor(activeTheme().scheme.outlineVariant)));
    auto* icon = new GlyphView(IconGlyph::barcode, kPlaceholderIcon,
        [](const AppTheme& theme) { return theme.scheme.onSurfaceVariant; });
    auto* text = new QLabel(message);
    text->setObjectName(u"lanQrPlaceholderText"_s);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(activeTheme().font(13));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    // Equal stretches above and below keep the icon and the message in the middle of the height.
    column->addStretch(1);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(text);
    column->addStretch(1);
}

LanQrImage::LanQrImage(const QString& link, int size, const QString& accessibleLabel, QWidget* parent)
    : QWidget(parent)
    , m_link(link)
    , m_side(size)
{
    setObjectName(u"lanQrImage"_s);
    setAccessibleName(accessibleLabel);
    // A link that gives no matrix leaves the painter empty, which paintEvent and hasCode() go by.
    // The side has to be worked out before the matrix is moved away. With a size of 200, 33
    // modules need (33 + 8) × 3 = 123 and the side stays 200; 61 modules need 207, so the side
    // grows to 207.
    if (std::optional<QrMatrix> matrix = buildQrMatrix(link)) {
        m_side = std::max(size, (matrix->size + kQuietModules) * kMinModulePixels);
        m_painter.emplace(std::move(*matrix));
    }
    // Maximum makes the size hint the upper limit: the layout may shrink the image down to
    // minimumSizeHint() but does not stretch it.
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize LanQrImage::sizeHint() const
{
    const int outer = m_side + 2 * kPadding;
    return {outer, outer};
}

QSize LanQrImage::minimumSizeHint() const
{
    const int outer = kPlaceholderIcon + 2 * kPadding;
    return {outer, outer};
}

int LanQrImage::heightForWidth(int width) const
{
    // Square up to the full size, then no taller: with a side of 200, a width of 150 gives 150 and
    // a width of 300 gives 212.
    return std::min(width, m_side + 2 * kPadding);
}

void LanQrImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The largest square that fits the widget, at most the full size; it is centred in whatever
    // room is left.
    const int outer = std::min({width(), height(), m_side + 2 * kPadding});
    // On whole pixels, so that the modules' edges fall on pixel edges.
    const QRect pixels((width() - outer) / 2, (height() - outer) / 2, outer, outer);
    const QRectF box(pixels);
    if (!m_painter) {
        const QSizeF icon(kPlaceholderIcon, kPlaceholderIcon);
        paintGlyph(painter, QRectF(box.center() - QPointF(icon.width(), icon.height()) / 2, icon),
            IconGlyph::barcode, activeTheme().scheme.onSurfaceVariant);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 31), 1));
    painter.setBrush(Qt::white);
    // Moved in by half a pixel, so that the one pixel wide outline covers whole pixels instead of
    // blurring over two.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // Whole pixels per module keep the edges sharp; what is left over is shared around the code.
    const int area = outer - 2 * kPadding;
    // For 33 modules in an area of 200: 41 with the quiet zone, 200 / 41 = 4 pixels each, 164
    // drawn, and a margin of 6 + 18 = 24. An area smaller than the module count would divide to 0,
    // so the lower bound keeps one pixel per module.
    const int modules = m_painter->matrix().size + kQuietModules;
    const int drawn = std::max(modules, area / modules * modules);
    // Smoothing was for the rounded box; on the modules it could only soften their edges.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int margin = kPadding + (area - drawn) / 2;
    painter.translate(pixels.topLeft() + QPoint(margin, margin));
    m_painter->paint(painter, QSizeF(drawn, drawn));
}

QString lanQrProblemText(LanQrProblem problem, const std::optional<QString>& error)
{
    switch (problem) {
    case LanQrProblem::off:
        return trKey(u"settings.cafe.qr.off"_s);
    case LanQrProblem::starting:
        return trKey(u"settings.cafe.qr.starting"_s);
    case LanQrProblem::failed: {
        // A missing or blank error becomes a dash, so that the message does not end up with a gap
        // where the reason belongs.
        const QString text = error.value_or(QString()).trimmed();
        return trKey(u"settings.cafe.qr.failed"_s, {{u"error"_s, text.isEmpty() ? u"—"_s : text}});
    }
    case LanQrProblem::noAddress:
        return trKey(u"settings.cafe.qr.noAddress"_s);
    // Leaves the switch for the common return below, which gives every path a text.
    case LanQrProblem::notRunning:
        break;
    }
    return trKey(u"settings.cafe.qr.notRunning"_s);
}

PairingQrView::PairingQrView(PairingQrPayload payload, int size, QWidget* parent)
    : QWidget(parent)
    , m_payload(std::move(payload))
{
    setObjectName(u"pairingQrView"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The link alone decides between the two forms. A payload with neither link nor problem reads
    // as not running, and the early return leaves out the name, addresses and pairing code, which
    // belong under a code.
    if (!m_payload.link) {
        m_placeholder = new LanQrPlaceholder(
            lanQrProblemText(m_payload.problem.value_or(LanQrProblem::notRunning), m_payload.error), size);
        column->addWidget(m_placeholder);
        return;
    }
    m_image = new LanQrImage(*m_payload.link, size, trKey(u"settings.cafe.qr.semantic"_s));
    column->addWidget(m_image, 0, Qt::AlignHCenter);
    column->addSpacing(4);

    auto* name = new QLabel(m_payload.serverName);
    name->setObjectName(u"pairingServerName"_s);
    name->setFont(activeTheme().font(14, QFont::Bold));
    name->setAlignment(Qt::AlignHCenter);
    name->setWordWrap(true);
    column->addWidget(name);
    if (m_payload.wifiName) {
        QLabel* wifi = mutedLabel(trKey(u"settings.cafe.qr.wifi"_s, {{u"name"_s, *m_payload.wifiName}}), 12);
        wifi->setObjectName(u"pairingWifi"_s);
        wifi->setAlignment(Qt::AlignHCenter);
        column->addWidget(wifi);
    }
    // Each address is isolated by itself before joining, so every line keeps its own direction.
    QStringList lines;
    for (const QString& address : serverAddressTexts(m_payload.addresses, m_payload.port)) {
        lines.append(leftToRight(address));
    }
    QLabel* addresses = mutedLabel(lines.join(u'\n'), 12);
    addresses->setObjectName(u"pairingAddresses"_s);
    addresses->setAlignment(Qt::AlignHCenter);
    column->addWidget(addresses);
    // An absent code and an empty one are treated alike: no line at all.
    if (m_payload.pairingCode && !m_payload.pairingCode->isEmpty()) {
        auto* code = new QLabel(trKey(u"settings.cafe.qr.code"_s, {{u"code"_s, *m_payload.pairingCode}}));
        code->setObjectName(u"pairingCode"_s);
        code->setFont(activeTheme().font(13, QFont::DemiBold));
        code->setAlignment(Qt::AlignHCenter);
        column->addWidget(code);
    }
}

// The service is looked up once, here. Without one the card keeps the unavailable placeholder and
// has no view; with one, the view is built at once, so the card has its content before it is first
// shown.
LanQrCard::LanQrCard(LanQrTarget target, int size, QWidget* parent, std::chrono::milliseconds refreshEvery)
    : QFrame(parent)
    , m_target(target)
    , m_size(size)
    , m_service(lanServerServiceOrNull())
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
    QLabel* hint
        = mutedLabel(trKey(waiter ? u"settings.cafe.qr.waiterHint"_s : u"settings.cafe.qr.callerHint"_s), 12);

    // The order matters to rebuildNow(): the header is item 0, the hint item 1, and the view goes
    // in at 2.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 14, 16, 16);
    m_column->setSpacing(8);
    m_column->addLayout(header);
    m_column->addWidget(hint);

    if (!m_service) {
        m_unavailable = new LanQrPlaceholder(trKey(u"settings.cafe.qr.unavailable"_s), size);
        m_column->addWidget(m_unavailable);
    } else {
        LanServerService& service = *m_service;
        // The notifiers capture this card and stay subscribed only while they are kept, hence the
        // member. It is declared last in the class and so is destroyed before the other members.
        m_notifiers = onAnyChange({&service.enabled, &service.serverState, &service.lastStartError,
                                      &service.serverId, &service.serverName, &service.wifiName,
                                      &service.port, &service.lanAddresses, &service.currentPairingCode},
            [this] { scheduleRebuild(); });
        rebuildNow();
    }
    // Cards side by side share one height: the shorter one keeps its content at the top.
    m_column->addStretch(1);

    // Only prepared here; showEvent starts the timer.
    m_refresh.setInterval(refreshEvery);
    connect(&m_refresh, &QTimer::timeout, this, [] { refreshLanConnectionInfo(); });
}

QString LanQrCard::placeholderText() const
{
    // At most one of the two placeholders exists: the card's own without a service, or the view's
    // when its payload has no link.
    if (m_unavailable) {
        return m_unavailable->message();
    }
    if (m_view && m_view->placeholder()) {
        return m_view->placeholder()->message();
    }
    return {};
}

std::optional<QString> LanQrCard::link() const
{
    return m_view ? m_view->payload().link : std::nullopt;
}

void LanQrCard::scheduleRebuild()
{
    // Several values change together (a start sets the state and the port): one rebuild for all.
    if (m_rebuildQueued) {
        return;
    }
    m_rebuildQueued = true;
    // Queued with the card as context, so the call is dropped if the card is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { rebuildNow(); }, Qt::QueuedConnection);
}

void LanQrCard::rebuildNow()
{
    // Cleared before the work, so that a change arriving from here on queues another rebuild.
    // After a direct call a rebuild queued earlier still runs, and normally ends at the comparison
    // below.
    m_rebuildQueued = false;
    if (!m_service) {
        return;
    }
    PairingQrPayload payload = buildPairingQrPayload(*m_service, m_target);
    if (m_view && m_view->payload() == payload) {
        return;
    }
    auto* view = new PairingQrView(std::move(payload), m_size);
    if (m_view) {
        // replaceWidget hands back the old layout item, which the caller has to delete; the widget
        // in it is not deleted along with it. The old view remains a child of the card until the
        // event loop deletes it, so it is hidden to keep it from showing over the new one.
        delete m_column->replaceWidget(m_view, view);
        m_view->hide();
        m_view->deleteLater();
    } else {
        // Under the header and the hint, above the closing stretch.
        m_column->insertWidget(2, view);
    }
    m_view = view;
}

void LanQrCard::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // A further show event while the timer runs neither asks again nor restarts the interval.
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

LanQrCardPair::LanQrCardPair(QWidget* parent)
    : QWidget(parent)
    , m_row(new QBoxLayout(QBoxLayout::LeftToRight, this))
    , m_waiter(new LanQrCard(LanQrTarget::waiter, kCardSize))
    , m_caller(new LanQrCard(LanQrTarget::caller, kCardSize))
{
    setObjectName(u"lanQrCardPair"_s);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(kGap);
    m_row->addWidget(m_waiter, 1);
    m_row->addWidget(m_caller, 1);
}

bool LanQrCardPair::isSideBySide() const
{
    // A right-to-left layout mirrors the row without changing this value, so the test holds there
    // too.
    return m_row->direction() == QBoxLayout::LeftToRight;
}

void LanQrCardPair::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The limit itself counts as wide: 560 puts the cards side by side, 559 stacks them.
    const QBoxLayout::Direction wanted
        = event->size().width() >= kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_row->direction() != wanted) {
        m_row->setDirection(wanted);
    }
}

} // namespace zavod
