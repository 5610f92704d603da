/*
 * Builds the settings section that shows the phone server's status, QR cards, addresses, relay,
 * pairing code and phones, and keeps it current. The constructor lays out the fixed widgets once
 * and watches properties of the service and the controller; a change queues one rebuild, which
 * refreshes the parts from the current values. The address and phone lists remember what they last
 * showed and are left alone while it is equal. The section's own buttons act through the
 * controller.
 */
#include "phone_server/ui/phone_connection_section.h"

#include "cafe/ui/lan_qr_card.h"
#include "core/async.h"
#include "core/formatting.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/flow_layout.h"
#include "core/ui/glyph_view.h"
#include "core/ui/settings_blocks.h"
#include "core/ui/theme.h"
#include "phone_server/lan_server_service.h"
#include "settings/settings_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>
#include <utility>
#include <vector>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kDividerHeight = 28;

// A wrapped label that remembers its height for the widths it was asked about. Each phone that
// connects relays the whole section out, and a plain QLabel lays its text out again for every
// one of its labels, several times over, with the phone server waiting on the same thread.
class WrappedLabel final : public QLabel {
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override
    {
        // The kept heights belong to one text. A new text is noticed here by comparison, because
        // `changeEvent` clears them only for font, style, direction and margin changes.
        if (text() != m_measuredText) {
            m_heights.clear();
            m_measuredText = text();
        }
        for (const auto& [known, height] : m_heights) {
            if (known == width) {
                return height;
            }
        }
        const int height = QLabel::heightForWidth(width);
        // The oldest width makes room: after 100, 200, 300 and 400, asking for 500 drops 100. A
        // layout pass that alternates between a few widths is thus answered from memory.
        if (m_heights.size() >= kWidthsKept) {
            m_heights.erase(m_heights.begin());
        }
        m_heights.emplace_back(width, height);
        return height;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::ContentsRectChange:
            // These changes can alter the height while the text stays the same. The heights go
            // before the base class sees the event, so that measuring it sets off starts afresh.
            m_heights.clear();
            break;
        default:
            break;
        }
        QLabel::changeEvent(event);
    }

private:
    static constexpr size_t kWidthsKept = 4;
    // Mutable because `heightForWidth` is const and fills the memory as it answers.
    mutable QString m_measuredText;
    mutable std::vector<std::pair<int, int>> m_heights;
};

QLabel* textLabel(
    const QString& text, int pixelSize, QFont::Weight weight = QFont::Normal, bool muted = false)
{
    auto* label = new WrappedLabel(text);
    // Without word wrap the label would have no height that depends on its width, and the
    // remembered heights would serve nothing.
    label->setWordWrap(true);
    label->setFont(activeTheme().font(pixelSize, weight));
    if (muted) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, activeTheme().scheme.onSurfaceVariant);
        label->setPalette(palette);
    }
    return label;
}

// Left to right inside any paragraph direction: addresses, ports and codes read the same in Arabic.
QString leftToRight(const QString& text)
{
    // U+2066 opens a left-to-right isolate and U+2069 closes it. Both become part of the string,
    // so text read back from a label contains them too.
    return QChar(0x2066) + text + QChar(0x2069);
}

// A thin line across the middle of its height.
class SectionDivider : public QWidget {
public:
    SectionDivider() { setFixedHeight(kDividerHeight); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // With the fixed height of 28 the line is one pixel high at y = 14.
        painter.fillRect(QRect(0, height() / 2, width(), 1), activeTheme().scheme.outlineVariant);
    }
};

// The small status dot, in a colour asked for at each paint.
class StatusDot : public QWidget {
public:
    // The dot does not notice when the colour behind the function changes; whoever changes it must
    // call `update()`.
    explicit StatusDot(std::function<QColor()> color)
        : m_color(std::move(color))
    {
        setFixedSize(10, 10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color());
        painter.drawEllipse(QRectF(rect()));
    }

private:
    std::function<QColor()> m_color;
};

// Empties a layout whose items are widgets, so that it can be filled again.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The widget lives until the event loop gets to its deletion; hidden at once, it does
            // not show beside the new rows meanwhile.
            widget->hide();
            widget->deleteLater();
        }
        // `takeAt` hands over the item, and deleting an item does not delete its widget, so the
        // two are disposed of separately.
        delete item;
    }
}

// An icon, a title and a muted line under it, and an optional action at the end.
QWidget* phoneRow(IconGlyph glyph, const PhoneRowTexts& texts, QWidget* action = nullptr)
{
    // Created without a parent; the layout the row is added to gives it one.
    auto* row = new QWidget;
    row->setObjectName(u"phoneRow"_s);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    line->addWidget(new GlyphView(glyph, 22, [](const AppTheme& theme) { return theme.scheme.primary; }), 0,
        Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    // A name is the phone's own text: it keeps its direction but stays on the screen's side.
    auto* title = new AutoDirectionText(texts.title);
    title->setFont(activeTheme().font(14, QFont::DemiBold));
    column->addWidget(title);
    column->addWidget(textLabel(texts.detail, 12, QFont::Normal, true));
    // The stretch gives the texts the spare width, which pushes the action to the end of the row.
    line->addLayout(column, 1);
    if (action) {
        line->addWidget(action, 0, Qt::AlignVCenter);
    }
    return row;
}

// Starts a controller task for a button without waiting for it. A press after the controller has
// gone does nothing; `what` names the task to `runDetached`.
void runAction(QPointer<SettingsController> controller, const QString& what,
    const std::function<QCoro::Task<>(SettingsController&)>& action)
{
    if (controller) {
        runDetached(what, action(*controller));
    }
}

} // namespace

QColor lanStatusDotColor(LanServerState state)
{
    switch (state) {
    case LanServerState::starting:
        return QColor(0xE6, 0x51, 0x00);
    case LanServerState::running:
        return QColor(0x2E, 0x7D, 0x32);
    case LanServerState::error:
        return activeTheme().scheme.error;
    case LanServerState::stopped:
        break;
    }
    // Stopped shares this colour with a value outside the enumerators. It and the error colour
    // follow the theme, while the other two are fixed.
    return activeTheme().scheme.outline;
}

// Returns null when there is no phone server service, so the caller must check before adding the
// section. The new section has no parent until the caller gives it one.
QWidget* PhoneConnectionSection::create(SettingsController& controller)
{
    LanServerService* service = lanServerServiceOrNull();
    return service ? new PhoneConnectionSection(controller, *service) : nullptr;
}

// Creates the widgets with empty texts where these depend on the server, then subscribes to
// changes, and last fills everything in through the same rebuild that later changes use.
PhoneConnectionSection::PhoneConnectionSection(
    SettingsController& controller, LanServerService& service, QWidget* parent)
    : QFrame(parent)
    , m_controller(&controller)
    , m_service(&service)
{
    setObjectName(u"phoneConnectionSection"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new SettingsSectionCard(
        trKey(u"settings.cafe.connectTitle"_s), trKey(u"settings.cafe.connectDescription"_s));
    outer->addWidget(card);
    QVBoxLayout* body = card->body();
    body->setSpacing(10);

    // Status and restart.
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    // The dot reads `m_dotColor` whenever it paints, so `rebuildStatus` only has to store a colour
    // and ask for a repaint.
    m_dot = new StatusDot([this] { return m_dotColor; });
    m_dot->setObjectName(u"lanStatusDot"_s);
    m_status = textLabel(QString(), 14, QFont::DemiBold);
    m_status->setObjectName(u"lanStatus"_s);
    m_restart = new AppButton(trKey(u"settings.cafe.restart"_s), AppButtonVariant::secondary);
    m_restart->setObjectName(u"lanRestart"_s);
    m_restart->setGlyph(IconGlyph::refresh);
    // The handler takes its own copy of the controller pointer, and `runAction` checks it at the
    // time of the press.
    m_restart->setOnPressed([owner = m_controller] {
        runAction(owner, u"SettingsController.restartLanServer"_s,
            [](SettingsController& c) { return c.restartLanServer(); });
    });
    statusRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_restart);
    body->addLayout(statusRow);

    m_cards = new LanQrCardPair;
    body->addWidget(m_cards);

    // Addresses.
    body->addSpacing(6);
    body->addWidget(textLabel(trKey(u"settings.cafe.addresses"_s), 14, QFont::Bold));
    m_chips = new QWidget;
    m_chips->setObjectName(u"lanAddressChips"_s);
    m_chipFlow = new FlowLayout(m_chips, 8, 6);
    m_chipFlow->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_chips);
    m_noAddresses = textLabel(trKey(u"settings.cafe.noAddresses"_s), 13, QFont::Normal, true);
    m_noAddresses->setObjectName(u"lanNoAddresses"_s);
    body->addWidget(m_noAddresses);

    // Firewall.
    m_firewall = new AppButton(trKey(u"settings.cafe.allowFirewall"_s), AppButtonVariant::secondary);
    m_firewall->setObjectName(u"lanAllowFirewall"_s);
    m_firewall->setGlyph(IconGlyph::lock);
    // This call starts no task, so it bypasses `runAction` and has to check the pointer itself.
    m_firewall->setOnPressed([owner = m_controller] {
        if (owner) {
            owner->allowFirewall();
        }
    });
    body->addWidget(m_firewall, 0, Qt::AlignLeading);
    body->addWidget(textLabel(trKey(u"settings.cafe.firewallHint"_s), 12, QFont::Normal, true));

    // Relay.
    m_relay = new QWidget;
    m_relay->setObjectName(u"lanRelay"_s);
    auto* relayRow = new QHBoxLayout(m_relay);
    relayRow->setContentsMargins(0, 0, 0, 0);
    relayRow->setSpacing(8);
    // As with the status dot, the colour is read from the member and `rebuildRelay` asks for the
    // repaint.
    m_relayIcon = new GlyphView(IconGlyph::bolt, 16, [this](const AppTheme&) { return m_relayColor; });
    m_relayText = textLabel(QString(), 13);
    m_relayText->setObjectName(u"lanRelayText"_s);
    relayRow->addWidget(m_relayIcon, 0, Qt::AlignTop);
    relayRow->addWidget(m_relayText, 1);
    body->addWidget(m_relay);

    // Pairing code.
    body->addWidget(new SectionDivider);
    body->addWidget(textLabel(trKey(u"settings.cafe.pairingTitle"_s), 14, QFont::Bold));
    body->addWidget(textLabel(trKey(u"settings.cafe.pairingHint"_s), 12, QFont::Normal, true));
    auto* codeBox = new QWidget;
    auto* codeFlow = new FlowLayout(codeBox, 16, 8);
    codeFlow->setContentsMargins(0, 0, 0, 0);
    m_code = new QLabel;
    m_code->setObjectName(u"lanPairingCode"_s);
    QFont codeFont = activeTheme().font(30, QFont::Black);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    m_code->setFont(codeFont);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_newCode = new AppButton(trKey(u"settings.cafe.newCode"_s), AppButtonVariant::secondary);
    m_newCode->setObjectName(u"lanNewCode"_s);
    m_newCode->setGlyph(IconGlyph::key);
    m_newCode->setOnPressed([owner = m_controller] {
        runAction(owner, u"SettingsController.newPairingCode"_s,
            [](SettingsController& c) { return c.newPairingCode(); });
    });
    codeFlow->addWidget(m_code);
    codeFlow->addWidget(m_newCode);
    body->addWidget(codeBox);

    // Paired phones.
    body->addSpacing(6);
    body->addWidget(textLabel(trKey(u"settings.cafe.pairedPhones"_s), 14, QFont::Bold));
    m_pairedList = new QVBoxLayout;
    m_pairedList->setSpacing(2);
    body->addLayout(m_pairedList);
    m_pairedEmpty = textLabel(trKey(u"settings.cafe.noPairedPhones"_s), 13, QFont::Normal, true);
    m_pairedEmpty->setObjectName(u"lanNoPairedPhones"_s);
    body->addWidget(m_pairedEmpty);

    // Connected now.
    body->addWidget(new SectionDivider);
    m_connectedTitle = textLabel(QString(), 14, QFont::Bold);
    m_connectedTitle->setObjectName(u"lanConnectedTitle"_s);
    body->addWidget(m_connectedTitle);
    m_connectedList = new QVBoxLayout;
    m_connectedList->setSpacing(2);
    body->addLayout(m_connectedList);
    m_connectedEmpty = textLabel(trKey(u"settings.cafe.noDevices"_s), 13, QFont::Normal, true);
    m_connectedEmpty->setObjectName(u"lanNoDevices"_s);
    body->addWidget(m_connectedEmpty);

    // Every property the rebuild reads has to be in this list; one left out would keep showing its
    // old value until another one changed.
    m_notifiers
        = onAnyChange({&service.serverState, &service.lastStartError, &service.port, &service.lanAddresses,
                          &service.relayEndpoints, &service.relayErrors, &service.currentPairingCode,
                          &service.connectedPhones, &controller.pairedPhones},
            [this] { scheduleRebuild(); });
    // Called directly rather than queued, so the section already has its texts and visibility when
    // the constructor returns.
    rebuildNow();
}

void PhoneConnectionSection::scheduleRebuild()
{
    // Changes that arrive before the event loop runs share one rebuild: a start that sets the
    // state, the port and the addresses in a row queues it once.
    if (m_rebuildQueued) {
        return;
    }
    m_rebuildQueued = true;
    // With `this` as the context, Qt drops the queued call if the section is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { rebuildNow(); }, Qt::QueuedConnection);
}

void PhoneConnectionSection::rebuildNow()
{
    // Reset before the work and before the early return, so that a change made during the rebuild
    // queues another one instead of being lost.
    m_rebuildQueued = false;
    // The service or the controller may have gone between the queuing and this call; the last
    // texts then stay.
    if (!m_service || !m_controller) {
        return;
    }
    rebuildStatus();
    rebuildAddresses();
    rebuildRelay();
    m_code->setText(leftToRight(m_service->currentPairingCode.value()));
    rebuildPaired();
    rebuildConnected();
}

void PhoneConnectionSection::rebuildStatus()
{
    const LanServerState state = m_service->serverState.value();
    switch (state) {
    case LanServerState::stopped:
        m_status->setText(trKey(u"settings.cafe.status.stopped"_s));
        break;
    case LanServerState::starting:
        m_status->setText(trKey(u"settings.cafe.status.starting"_s));
        break;
    case LanServerState::running:
        m_status->setText(trKey(
            u"settings.cafe.status.running"_s, {{u"port"_s, QString::number(m_service->port.value())}}));
        break;
    case LanServerState::error: {
        // A missing reason and a blank one are shown alike, as a dash.
        const QString error = m_service->lastStartError.value().value_or(QString()).trimmed();
        m_status->setText(
            trKey(u"settings.cafe.status.error"_s, {{u"error"_s, error.isEmpty() ? u"—"_s : error}}));
        break;
    }
    }
    // Stored before the repaint is requested, since painting reads the member. `statusDotColor`
    // returns this same value.
    m_dotColor = lanStatusDotColor(state);
    m_dot->update();
}

void PhoneConnectionSection::rebuildAddresses()
{
    // A phone connecting must not rebuild the chips either: each one parses its style sheet.
    const QStringList chips = serverAddressTexts(m_service->lanAddresses.value(), m_service->port.value());
    // `m_chipsShown` holds nothing before the first call, which differs from an empty list. The
    // first rebuild therefore gets past this check even without addresses and sets the visibility
    // below.
    if (m_chipsShown && *m_chipsShown == chips) {
        return;
    }
    m_chipsShown = chips;
    clearLayout(m_chipFlow);
    for (const QString& text : chips) {
        auto* chip = new QLabel(leftToRight(text));
        chip->setObjectName(u"lanAddressChip"_s);
        chip->setFont(activeTheme().font(13, QFont::Bold));
        // The selector matches the object name set above, so the two must change together; it also
        // keeps the style from reaching widgets with other names.
        chip->setStyleSheet(
            u"QLabel#lanAddressChip { background: %1; border: 1px solid %2; border-radius: 8px;"
            " padding: 4px 10px; }"_s.arg(cssColor(activeTheme().scheme.surfaceContainerHigh),
                cssColor(activeTheme().scheme.outlineVariant)));
        m_chipFlow->addWidget(chip);
    }
    // Exactly one of the two is shown: the chips or the line saying there are none.
    m_chips->setVisible(!chips.isEmpty());
    m_noAddresses->setVisible(chips.isEmpty());
}

void PhoneConnectionSection::rebuildRelay()
{
    // The relay line has a meaning only beside a running server. In other states it is hidden and
    // its old text is left in place, which is why `relayText` checks visibility.
    if (m_service->serverState.value() != LanServerState::running) {
        m_relay->hide();
        return;
    }
    const QStringList endpoints = m_service->relayEndpoints.value();
    // One working endpoint is enough for the good state; errors are then not shown, even if there
    // are some.
    if (!endpoints.isEmpty()) {
        m_relayText->setText(
            trKey(u"settings.cafe.turn.running"_s, {{u"addresses"_s, leftToRight(endpoints.join(u", "_s))}}));
        m_relayColor = QColor(0x2E, 0x7D, 0x32);
    } else {
        const QString errors = m_service->relayErrors.value().value_or(QString()).trimmed();
        // Without a recorded error, the reason given is that there are no addresses.
        m_relayText->setText(trKey(u"settings.cafe.turn.unavailable"_s,
            {{u"reason"_s, errors.isEmpty() ? trKey(u"settings.cafe.noAddresses"_s) : errors}}));
        m_relayColor = activeTheme().scheme.error;
    }
    m_relayIcon->update();
    m_relay->show();
}

void PhoneConnectionSection::rebuildPaired()
{
    // A phone connecting must not rebuild up to 500 paired rows.
    const QList<PairedPhone> phones = m_controller->pairedPhones.value();
    // As with the chips, nothing is remembered before the first call, so an empty list still gets
    // its first pass and shows the empty text.
    if (m_pairedShown && *m_pairedShown == phones) {
        return;
    }
    m_pairedShown = phones;
    clearLayout(m_pairedList);
    // `clearLayout` has scheduled these buttons for deletion, so the pointers must not outlive
    // this step.
    m_unpairButtons.clear();
    m_pairedRows.clear();
    for (const PairedPhone& phone : phones) {
        const PhoneRowTexts texts{phone.deviceName.value_or(u"—"_s),
            trKey(u"settings.cafe.pairedOn"_s,
                {{u"date"_s, formatDate(phone.pairedAt) + u' ' + formatTime12h(phone.pairedAt)}})};
        auto* unpair = new AppButton(trKey(u"settings.cafe.unpair"_s), AppButtonVariant::text);
        unpair->setObjectName(u"lanUnpair"_s);
        // The phone is captured by value because the handler outlives both the loop variable and
        // the local list.
        unpair->setOnPressed([owner = m_controller, phone] {
            runAction(owner, u"SettingsController.unpairCallerPhone"_s,
                [phone](SettingsController& c) { return c.unpairCallerPhone(phone); });
        });
        m_pairedList->addWidget(phoneRow(IconGlyph::dialpad, texts, unpair));
        m_unpairButtons.append(unpair);
        // Appended in step with the buttons: row i belongs to button i.
        m_pairedRows.append(texts);
    }
    m_pairedEmpty->setVisible(m_pairedRows.isEmpty());
}

void PhoneConnectionSection::rebuildConnected()
{
    const QList<ConnectedPhone> phones = m_service->connectedPhones.value();
    if (m_connectedShown && *m_connectedShown == phones) {
        return;
    }
    m_connectedShown = phones;
    clearLayout(m_connectedList);
    m_connectedRows.clear();
    // The title depends on the list alone, so the early return above cannot leave a wrong count.
    m_connectedTitle->setText(
        trKey(u"settings.cafe.connectedNow"_s, {{u"n"_s, QString::number(phones.size())}}));
    for (const ConnectedPhone& phone : phones) {
        // A kind other than "waiter" is shown as a caller phone, in the text as well as in the
        // icon.
        const bool waiter = phone.kind == u"waiter"_s;
        QStringList details{trKey(waiter ? u"settings.cafe.kindWaiter"_s : u"settings.cafe.kindCaller"_s)};
        // The device name is added only when it says more than the title. For a waiter named
        // "Kitchen" on "Tablet 2" the line reads kind, "Tablet 2", address, time; on a device also
        // named "Kitchen" the second part is left out.
        if (phone.deviceName && !phone.deviceName->isEmpty() && *phone.deviceName != phone.name) {
            details.append(*phone.deviceName);
        }
        details.append(leftToRight(phone.address));
        details.append(formatTime12h(phone.connectedAt));
        const PhoneRowTexts texts{phone.name, details.join(u" · "_s)};
        m_connectedList->addWidget(phoneRow(waiter ? IconGlyph::serviceBell : IconGlyph::dialpad, texts));
        m_connectedRows.append(texts);
    }
    m_connectedEmpty->setVisible(m_connectedRows.isEmpty());
}

QString PhoneConnectionSection::statusText() const
{
    return m_status->text();
}

QColor PhoneConnectionSection::statusDotColor() const
{
    return m_dotColor;
}

// Reads the chips back from the layout. Replaced chips are not among them, since `clearLayout`
// takes them out at once even though they are deleted later. The texts include the direction
// marks.
QStringList PhoneConnectionSection::addressChips() const
{
    QStringList texts;
    for (int i = 0; i < m_chipFlow->count(); ++i) {
        if (const auto* chip = qobject_cast<QLabel*>(m_chipFlow->itemAt(i)->widget())) {
            texts.append(chip->text());
        }
    }
    return texts;
}

std::optional<QString> PhoneConnectionSection::relayText() const
{
    // `isVisibleTo` asks whether the line would show if the section did, so the answer is right
    // even before the section is on screen, where `isVisible` would be false.
    return m_relay->isVisibleTo(this) ? std::optional(m_relayText->text()) : std::nullopt;
}

std::optional<QColor> PhoneConnectionSection::relayIconColor() const
{
    return m_relay->isVisibleTo(this) ? std::optional(m_relayColor) : std::nullopt;
}

// The text as displayed: the code is wrapped in the direction marks, so it does not equal the
// service's value.
QString PhoneConnectionSection::pairingCodeText() const
{
    return m_code->text();
}

// Returns the texts kept while the rows were built, which spares a walk through the row widgets.
QList<PhoneRowTexts> PhoneConnectionSection::pairedRows() const
{
    return m_pairedRows;
}

QList<PhoneRowTexts> PhoneConnectionSection::connectedRows() const
{
    return m_connectedRows;
}

QString PhoneConnectionSection::connectedTitle() const
{
    return m_connectedTitle->text();
}

QString PhoneConnectionSection::pairedEmptyText() const
{
    // An empty string means that the message is hidden, which is the case while phones are listed.
    return m_pairedEmpty->isVisibleTo(this) ? m_pairedEmpty->text() : QString();
}

QString PhoneConnectionSection::connectedEmptyText() const
{
    return m_connectedEmpty->isVisibleTo(this) ? m_connectedEmpty->text() : QString();
}

QString PhoneConnectionSection::noAddressesText() const
{
    return m_noAddresses->isVisibleTo(this) ? m_noAddresses->text() : QString();
}

} // namespace zavod
