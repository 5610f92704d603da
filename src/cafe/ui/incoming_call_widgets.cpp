/*
 * Provides the parts the call popup is made of: the dark header with its ringing phone and avatar,
 * the order and sale rows, the new-caller form and the round action buttons.
 * IncomingCallPopupState runs the ring animation and signals its steps; the phone and the avatar
 * repaint on that signal and read the progress while painting. The ring state and the form state
 * are held by reference, so both must outlive the widgets using them. Clicks leave through
 * callbacks handed to the constructors.
 */
#include "cafe/ui/incoming_call_widgets.h"

#include "cafe/incoming_call_controller.h"
#include "cafe/order_status_display.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/flow_layout.h"
#include "core/ui/glyph_view.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/theme.h"
#include "core/ui/tooltip_icon_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Fixed colours, not theme ones: the header band paints itself in the same dark tone under each
// theme, so the text on it has to stay light. The green is shared by the avatar, the phone and the
// emphasised action button.
const QColor kCallGreen(0x2e, 0x9e, 0x5b);
const QColor kBand(0x1f, 0x26, 0x33);
const QColor kBandText(0xf4, 0xf6, 0xf8);
const QColor kBandMuted(0xaa, 0xb3, 0xc0);
const QColor kAmber(0xff, 0xc1, 0x4d);

QLabel* bandLabel(const QString& text, int size, QFont::Weight weight, const QColor& color)
{
    auto* label = new QLabel(text);
    label->setFont(activeTheme().font(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

// The phone glyph of the header, turned by the ring animation.
class RingingPhone final : public QWidget {
public:
    RingingPhone(IncomingCallPopupState& state, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_state(state)
    {
        setFixedSize(28, 28);
        // QWidget::update has several overloads; qOverload<>() picks the one without arguments.
        connect(&state, &IncomingCallPopupState::progressed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // With the origin in the middle of the widget, the rotation turns the glyph about its own
        // centre, and the glyph's rectangle runs from -11 to 11.
        painter.translate(width() / 2.0, height() / 2.0);
        if (m_state.isRunning()) {
            // The sine makes four full swings a cycle, each at most 0.18 radians, about 10
            // degrees. At progress 1/16 it is sin(π/2) = 1, the first peak; at 0 and 1 it is zero,
            // so cycles join without a jump. rotate() takes degrees, hence the conversion.
            const double angle = 0.18 * std::sin(8 * std::numbers::pi * m_state.progress());
            painter.rotate(angle * 180 / std::numbers::pi);
        }
        paintGlyph(painter, QRectF(-11, -11, 22, 22), IconGlyph::dialpad, kCallGreen);
    }

private:
    IncomingCallPopupState& m_state;
};

} // namespace

IncomingCallPopupState::IncomingCallPopupState(QObject* parent)
    : QObject(parent)
{
    // The value runs from 0 to 1 once per cycle, and the loop count ends the ringing by itself.
    m_ring.setStartValue(0.0);
    m_ring.setEndValue(1.0);
    m_ring.setDuration(kCycleMs);
    m_ring.setLoopCount(kCycles);
    connect(&m_ring, &QVariantAnimation::valueChanged, this, &IncomingCallPopupState::progressed);
    // The end is passed on as well: by then isRunning() is false, so this last repaint removes the
    // rings and sets the phone upright.
    connect(&m_ring, &QVariantAnimation::finished, this, &IncomingCallPopupState::progressed);
}

void IncomingCallPopupState::showCall(const QString& callId)
{
    // The panel calls this on each rebuild. Returning early for the same id lets a running ring go
    // on and keeps a finished one silent.
    if (callId == m_callId) {
        return;
    }
    m_callId = callId;
    // start() does nothing on an animation that is already running, so it is stopped first; the
    // new call then rings from the beginning.
    m_ring.stop();
    m_ring.start();
}

// The position within the current cycle, from 0 to 1. The value stays where it was when the
// animation ends, so painters ask isRunning() to learn whether to draw the ring.
double IncomingCallPopupState::progress() const
{
    return m_ring.currentValue().toDouble();
}

bool IncomingCallPopupState::isRunning() const
{
    return m_ring.state() == QAbstractAnimation::Running;
}

IncomingCallAvatar::IncomingCallAvatar(QString initials, IncomingCallPopupState& state, QWidget* parent)
    : QWidget(parent)
    , m_initials(std::move(initials))
    , m_state(state)
{
    setFixedSize(kSize, kSize);
    connect(&state, &IncomingCallPopupState::progressed, this, qOverload<>(&QWidget::update));
}

void IncomingCallAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    constexpr double kCircle = 36;
    const IncomingCallProgress ring{m_state.progress(), m_state.isRunning()};
    if (ring.running) {
        // Two rings a cycle, each growing from the circle to the edge and fading out.
        for (const double offset : {0.0, 0.5}) {
            // The second ring runs half a cycle apart from the first. At progress 0.7 the two
            // stand at 0.7 and, since 1.2 wraps round, at 0.2.
            const double t = std::fmod(ring.progress + offset, 1.0);
            QColor color = kCallGreen;
            // The ring at 0.2 has an opacity of 0.45 * 0.8 = 0.36; it reaches zero at the edge, so
            // the jump back to the centre circle is not seen.
            color.setAlphaF(static_cast<float>(0.45 * (1 - t)));
            painter.setPen(QPen(color, 3));
            painter.setBrush(Qt::NoBrush);
            // The radius grows from 36 px to 2 px short of the widget's edge. The 3 px pen reaches
            // 1.5 px outwards, so the ring is not cut off there.
            const double radius = kCircle + t * (kSize / 2.0 - kCircle - 2);
            painter.drawEllipse(centre, radius, radius);
        }
    }
    // The filled circle comes after the rings and covers the inner half of their line where they
    // start.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kCallGreen);
    painter.drawEllipse(centre, kCircle, kCircle);
    // An unknown caller is given empty initials and gets the person glyph in their place.
    if (m_initials.isEmpty()) {
        paintGlyph(painter, QRectF(centre.x() - 20, centre.y() - 20, 40, 40), IconGlyph::person, Qt::white);
    } else {
        painter.setPen(Qt::white);
        painter.setFont(activeTheme().font(26, QFont::Bold));
        painter.drawText(QRectF(centre.x() - kCircle, centre.y() - kCircle, 2 * kCircle, 2 * kCircle),
            Qt::AlignCenter, m_initials);
    }
}

IncomingCallInfoChip::IncomingCallInfoChip(const QString& text, bool highlighted, QWidget* parent)
    : QLabel(text, parent)
{
    setObjectName(highlighted ? u"callInfoChipHighlighted"_s : u"callInfoChip"_s);
    setFont(activeTheme().font(12, highlighted ? QFont::Bold : QFont::Medium));
    setWordWrap(true);
    // The header's side margins of 18 and 14 px leave 428 of the panel's 460 px. With this limit a
    // long address or note wraps inside its chip and does not widen the popup.
    setMaximumWidth(380);
    setStyleSheet(
        u"QLabel { background: rgba(255,255,255,0.10); border-radius: 11px; padding: 3px 10px; color: %1; }"_s
            .arg((highlighted ? kAmber : kBandText).name()));
}

IncomingCallWaitingStrip::IncomingCallWaitingStrip(
    const QList<IncomingCall>& waiting, std::function<void(const IncomingCall&)> switchTo, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"incomingCallWaitingStrip"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(
        bandLabel(trKey(u"orders.call.waitingCount"_s, {{u"n"_s, formatInteger(waiting.size())}}), 12,
            QFont::DemiBold, kAmber));
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const IncomingCall& call : waiting) {
        // A missing customer and a name of only spaces both end up empty here, and the chip then
        // shows the phone number.
        const QString name = call.customer ? call.customer->name.trimmed() : QString();
        auto* chip = new QPushButton(glyphIcon(IconGlyph::dialpad, kBandText),
            name.isEmpty() ? ltrIsolate(formatPhone(call.phone)) : name);
        chip->setObjectName(u"waitingCallChip"_s);
        chip->setToolTip(trKey(u"orders.call.switchTo"_s));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFont(activeTheme().font(12, QFont::Medium));
        chip->setMaximumWidth(200);
        chip->setStyleSheet(u"QPushButton { background: rgba(255,255,255,0.14); color: #f4f6f8; border: none;"
                            u" border-radius: 12px; padding: 4px 10px; text-align: left; }"
                            u" QPushButton:hover { background: rgba(255,255,255,0.24); }"_s);
        // Each chip holds its own copy of the call and the callback, since the list passed in may
        // be gone by the time of the click.
        connect(chip, &QPushButton::clicked, this, [switchTo, call] { switchTo(call); });
        flow->addWidget(chip);
    }
    column->addWidget(chips);
}

IncomingCallPopup::IncomingCallPopup(const IncomingCall& call, const QList<IncomingCall>& waiting,
    IncomingCallPopupState& state, std::function<void(const IncomingCall&)> switchTo,
    std::function<void()> close, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"incomingCallPopup"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 14, 18);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new RingingPhone(state));
    QLabel* title = bandLabel(trKey(u"orders.call.title"_s), 15, QFont::Bold, kBandText);
    // Undoes the wrapping bandLabel() turns on, so the title stays on one line beside the time and
    // the close button.
    title->setWordWrap(false);
    top->addWidget(title);
    top->addWidget(bandLabel(formatTime12h(call.receivedAt.toLocalTime()), 12, QFont::Normal, kBandMuted));
    top->addStretch(1);
    auto* closeButton = new TooltipIconButton(IconGlyph::close, trKey(u"orders.close"_s));
    closeButton->setObjectName(u"incomingCallClose"_s);
    closeButton->setColor(kBandText);
    closeButton->setAction(std::move(close));
    top->addWidget(closeButton);
    column->addLayout(top);

    if (!waiting.isEmpty()) {
        column->addWidget(new IncomingCallWaitingStrip(waiting, std::move(switchTo)));
    }

    const bool known = call.customer.has_value();
    // A caller without a customer record passes empty initials, which makes the avatar draw its
    // glyph.
    column->addWidget(new IncomingCallAvatar(known ? nameInitials(call.customer->name) : QString(), state), 0,
        Qt::AlignHCenter);
    QLabel* caller = bandLabel(
        known ? call.customer->name : trKey(u"orders.call.unknownCaller"_s), 20, QFont::Bold, kBandText);
    caller->setObjectName(u"incomingCallCaller"_s);
    caller->setAlignment(Qt::AlignCenter);
    column->addWidget(caller);
    // With no name to go by, the number is what identifies the caller, so it is set at size 22
    // instead of 15.
    QLabel* number
        = bandLabel(ltrIsolate(formatPhone(call.phone)), known ? 15 : 22, QFont::DemiBold, kBandText);
    number->setObjectName(u"incomingCallNumber"_s);
    number->setAlignment(Qt::AlignCenter);
    // Lets the number be marked with the mouse and copied.
    number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(number);
    if (call.deviceName && !call.deviceName->isEmpty()) {
        QLabel* via = bandLabel(
            trKey(u"orders.call.via"_s, {{u"device"_s, *call.deviceName}}), 12, QFont::Normal, kBandMuted);
        via->setAlignment(Qt::AlignCenter);
        column->addWidget(via);
    }
    if (known) {
        const Customer& customer = *call.customer;
        auto* chips = new QWidget;
        auto* flow = new FlowLayout(chips, 6, 6);
        flow->setContentsMargins(0, 4, 0, 0);
        flow->addWidget(new IncomingCallInfoChip(
            trKey(u"orders.call.previousCount"_s, {{u"n"_s, formatInteger(call.salesCount)}})));
        // The address and the notes are optional, and text of only spaces counts as none, so no
        // blank chip appears.
        if (customer.address && !customer.address->trimmed().isEmpty()) {
            flow->addWidget(new IncomingCallInfoChip(*customer.address));
        }
        if (customer.notes && !customer.notes->trimmed().isEmpty()) {
            flow->addWidget(new IncomingCallInfoChip(*customer.notes));
        }
        // Only a balance above zero gets a chip, and it is the one chip drawn highlighted. Zero
        // and negative balances show nothing.
        if (customer.creditBalance > 0) {
            flow->addWidget(new IncomingCallInfoChip(
                trKey(u"orders.call.balance"_s) + u": "_s + formatMoney(customer.creditBalance), true));
        }
        column->addWidget(chips);
    }
}

// Fills the whole area instead of calling the base class, so no frame is drawn. The child widgets
// are painted on top afterwards.
void IncomingCallPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBand);
}

CallSectionTitle::CallSectionTitle(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setFont(activeTheme().font(13, QFont::Bold));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, activeTheme().scheme.onSurfaceVariant);
    setPalette(palette);
}

CallOpenOrderTile::CallOpenOrderTile(
    const Order& order, std::function<void()> onContinue, bool enabled, QWidget* parent)
    : QFrame(parent)
{
    const AppTheme& theme = activeTheme();
    setObjectName(u"callOpenOrderTile"_s);
    // The selector has to match the object name set above. A rule without it would also apply to
    // the labels inside the tile and give each its own border.
    setStyleSheet(u"#callOpenOrderTile { border: 1px solid %1; border-radius: 10px; }"_s.arg(
        theme.scheme.outlineVariant.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    auto* firstLine = new QHBoxLayout;
    firstLine->setSpacing(8);
    firstLine->addWidget(new OrderTypeChip(order.orderType));
    auto* number = new QLabel(shortOrderNumber(order.orderNo) + u" · "_s + formatMoney(order.total));
    number->setFont(theme.font(14, QFont::DemiBold));
    firstLine->addWidget(number);
    firstLine->addStretch(1);
    text->addLayout(firstLine);
    auto* status = new QLabel(orderStatusLabel(order.status));
    status->setFont(theme.font(12));
    text->addWidget(status);
    row->addLayout(text, 1);
    auto* button = new AppButton(trKey(u"orders.call.continueOrder"_s), AppButtonVariant::secondary);
    button->setObjectName(u"callContinueOrder"_s);
    // Taken once, at construction. The tile does not follow the busy flag; the panel builds a new
    // tile when that changes.
    button->setEnabled(enabled);
    button->setOnPressed(std::move(onContinue));
    row->addWidget(button, 0, Qt::AlignVCenter);
}

CallRecentSaleLine::CallRecentSaleLine(const Sale& sale, QWidget* parent)
    : QWidget(parent)
{
    const AppTheme& theme = activeTheme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    // The order type is optional; without one there is no chip and the date starts the line.
    if (sale.orderType && !sale.orderType->isEmpty()) {
        row->addWidget(new OrderTypeChip(*sale.orderType));
    }
    auto* when = new QLabel(formatDateTime12h(sale.createdAt.toLocalTime()));
    when->setFont(theme.font(13));
    // The stretch gives the date all spare width, which keeps the totals of the rows aligned at
    // the far end.
    row->addWidget(when, 1);
    auto* total = new QLabel(formatMoney(sale.total));
    total->setFont(theme.font(13, QFont::Bold));
    row->addWidget(total);
}

// The fields start from the state and write each edit back to it. When the panel is rebuilt, for
// example because the busy flag turned on, the new form picks up the text where the old one left
// off.
NewCallerForm::NewCallerForm(NewCallerFormState& state, bool busy, Save save, QWidget* parent)
    : QWidget(parent)
{
    const AppTheme& theme = activeTheme();
    setObjectName(u"newCallerForm"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(
        new GlyphView(IconGlyph::person, 20, [](const AppTheme& t) { return t.scheme.primary; }));
    auto* title = new QLabel(trKey(u"orders.call.newCaller"_s));
    title->setFont(theme.font(14, QFont::Bold));
    title->setWordWrap(true);
    heading->addWidget(title, 1);
    column->addLayout(heading);
    auto* hint = new QLabel(trKey(u"orders.call.newCallerHint"_s));
    hint->setFont(theme.font(12));
    hint->setWordWrap(true);
    QPalette muted = hint->palette();
    muted.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    hint->setPalette(muted);
    column->addWidget(hint);

    const auto fieldLabel = [&](const QString& key) {
        auto* label = new QLabel(trKey(key));
        label->setFont(theme.font(12, QFont::Medium));
        column->addSpacing(4);
        column->addWidget(label);
    };
    fieldLabel(u"orders.call.name"_s);
    m_name = new QLineEdit(state.name);
    m_name->setObjectName(u"newCallerName"_s);
    column->addWidget(m_name);
    // Adds a label and a multi-line field below it, and returns the field so its edits can be
    // connected.
    const auto twoLines = [&](const QString& key, const QString& text, const QString& name) {
        fieldLabel(key);
        auto* field = new QPlainTextEdit(text);
        field->setObjectName(name);
        // Tab moves on to the next field; by default a plain text edit would insert a tab
        // character.
        field->setTabChangesFocus(true);
        // Room for two lines plus 16 px for the frame and margins: a line spacing of 17 gives 50
        // px. Longer text scrolls inside the field.
        field->setFixedHeight(QFontMetrics(field->font()).lineSpacing() * 2 + 16);
        column->addWidget(field);
        return field;
    };
    m_address = twoLines(u"orders.call.addressOptional"_s, state.address, u"newCallerAddress"_s);
    m_notes = twoLines(u"orders.call.notesOptional"_s, state.notes, u"newCallerNotes"_s);
    // Connected after the fields got their first text, so filling them does not write back. The
    // lambdas hold the state by reference, which is why it must outlive the form.
    connect(m_name, &QLineEdit::textChanged, this, [&state](const QString& text) { state.name = text; });
    connect(m_address, &QPlainTextEdit::textChanged, this,
        [this, &state] { state.address = m_address->toPlainText(); });
    connect(m_notes, &QPlainTextEdit::textChanged, this,
        [this, &state] { state.notes = m_notes->toPlainText(); });

    auto* saveButton = new AppButton(trKey(u"orders.call.saveCustomer"_s), AppButtonVariant::primary);
    saveButton->setObjectName(u"newCallerSave"_s);
    saveButton->setEnabled(!busy);
    saveButton->setLoading(busy);
    // Reads the fields when it runs, not when it is made, so the button and the Return key both
    // send the current text.
    const auto submit
        = [this, save] { save(m_name->text(), m_address->toPlainText(), m_notes->toPlainText()); };
    saveButton->setOnPressed(submit);
    // Return in the name field bypasses the button and its disabled state, so the busy flag is
    // tested here too. In the two larger fields Return starts a new line.
    connect(m_name, &QLineEdit::returnPressed, this, [submit, busy] {
        if (!busy) {
            submit();
        }
    });
    auto* end = new QHBoxLayout;
    end->addStretch(1);
    end->addWidget(saveButton);
    column->addSpacing(4);
    column->addLayout(end);
}

CallActionButton::CallActionButton(IconGlyph glyph, const QString& label, std::function<void()> action,
    bool emphasised, bool danger, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_label(label)
    , m_action(std::move(action))
    , m_emphasised(emphasised)
    , m_danger(danger)
{
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(84);
    // The layout may share out the width, but the height is exactly what sizeHint() gives.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize CallActionButton::sizeHint() const
{
    const QFontMetrics metrics(activeTheme().font(12, QFont::Medium));
    // The label is measured at 96 px, the hinted width of 100 less the 2 px that paintEvent()
    // leaves on each side.
    const QRect text
        = metrics.boundingRect(QRect(0, 0, 96, 4 * metrics.lineSpacing()), Qt::TextWordWrap, m_label);
    // From the top: 8 px margin, 64 for the circle, 6 gap, the label up to four lines, 4 below.
    // Two lines of 15 px give 8 + 64 + 6 + 30 + 4 = 112. paintEvent() uses the same offsets and
    // font, so a change here has to be made there too.
    return {100, 8 + 64 + 6 + std::min(text.height(), 4 * metrics.lineSpacing()) + 4};
}

void CallActionButton::trigger()
{
    // Calling an empty std::function would throw, so a button without an action does nothing, just
    // like a disabled one.
    if (isEnabled() && m_action) {
        m_action();
    }
}

void CallActionButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Acts on release and only inside the widget, so a press can be taken back by dragging off the
    // button before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        trigger();
    }
}

void CallActionButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // paintEvent() fades a disabled button, so the change needs a repaint to be seen.
        update();
    }
    QWidget::changeEvent(event);
}

void CallActionButton::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        // Applies to everything painted after it, so shadow, circle, glyph and label fade
        // together.
        painter.setOpacity(0.38);
    }
    const int size = circleSize();
    // The circle is centred in a slot 64 px high, so labels start at the same height whatever its
    // size. A circle of 56 px would begin at 8 + (64 - 56) / 2 = 12.
    const QRectF circle((width() - size) / 2.0, 8 + (64 - size) / 2.0, size, size);
    QColor fill
        = m_danger ? theme.scheme.error : (m_emphasised ? kCallGreen : theme.scheme.surfaceContainerHigh);
    QColor glyph = m_danger || m_emphasised ? QColor(Qt::white) : theme.scheme.onSurface;
    if (m_emphasised) {
        QColor shadow = theme.scheme.shadow;
        shadow.setAlphaF(0.25);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        // Drawn before the circle and 3 px lower, so only its lower rim stays visible.
        painter.drawEllipse(circle.translated(0, 3));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    // An inset of 28 % on each side leaves the glyph 44 % of the circle: for 50 px that is 14 px
    // on each side and a glyph of 22.
    const double inset = size * 0.28;
    paintGlyph(painter, circle.adjusted(inset, inset, -inset, -inset), m_glyph, glyph,
        layoutDirection() == Qt::RightToLeft);
    painter.setPen(theme.scheme.onSurface);
    painter.setFont(theme.font(12, QFont::Medium));
    const QFontMetrics metrics(painter.font());
    // The label begins at 78 px, right below the circle slot and its gap. Its area is four lines
    // high, the same limit sizeHint() sets, and text beyond that is cut off.
    painter.drawText(QRect(2, 8 + 64 + 6, width() - 4, 4 * metrics.lineSpacing()),
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_label);
}

} // namespace zavod
