/*
 * Builds and paints the parts of a settings page: section cards, labelled fields, switch rows and
 * selectable cards. A section card lays out its heading, body and optional footer once in the
 * constructor; callers then fill the body and may add footer actions. A switch row passes clicks
 * on to its switch and forwards the switch's `clicked` signal, so both ways of flipping it end in
 * the same `switched`. The selectable card measures its height and paints itself with the same
 * paddings and gaps, which have to be changed together.
 */
#include "core/ui/settings_blocks.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/icons.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kCardPadding = 20;
constexpr int kSwitchWidth = 40;
constexpr int kSwitchHeight = 22;
constexpr int kOptionPadding = 14;
constexpr int kOptionGlyph = 22;
constexpr int kOptionCheck = 20;

QLabel* textLine(const QString& text, int size, QFont::Weight weight, bool muted)
{
    // Made without a parent; the layout it is added to hands it to the card or row, which then
    // owns it.
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(activeTheme().font(size, weight));
    if (muted) {
        setStyleRole(label, u"muted"_s);
    }
    return label;
}

} // namespace

SettingsSectionCard::SettingsSectionCard(
    const QString& heading, const QString& description, std::function<void()> save, QWidget* parent)
    : QFrame(parent)
{
    setStyleRole(this, u"card"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(4);
    QLabel* title = textLine(heading, 17, QFont::Bold, false);
    title->setObjectName(u"sectionHeading"_s);
    column->addWidget(title);
    column->addWidget(textLine(description, 13, QFont::Normal, true));
    column->addSpacing(16);
    m_body = new QVBoxLayout;
    m_body->setSpacing(16);
    column->addLayout(m_body);
    // From here on only the footer is built. Returning early leaves `m_footer` and `m_save` null,
    // which is what `addExtraAction` and `saveButton` rely on.
    if (!save) {
        return;
    }
    column->addSpacing(16);
    auto* divider = new QFrame;
    setStyleRole(divider, u"divider"_s);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    column->addSpacing(12);
    m_footer = new QHBoxLayout;
    m_footer->setSpacing(12);
    // The stretch takes the spare width and so pushes the buttons to the trailing end.
    m_footer->addStretch(1);
    m_save = new AppButton(trKey(u"settings.save"_s));
    m_save->setObjectName(u"saveSection"_s);
    m_save->setGlyph(IconGlyph::check);
    m_save->setOnPressed(std::move(save));
    m_footer->addWidget(m_save);
    column->addLayout(m_footer);
}

void SettingsSectionCard::addExtraAction(QWidget* action)
{
    if (m_footer) {
        // Inserts just before the save button, which stays last. The footer starts as stretch and
        // save, so the first action goes to index 1 and the next to index 2, keeping the order of
        // the calls. Without a footer the action is neither placed nor given a parent.
        m_footer->insertWidget(m_footer->count() - 1, action);
    }
}

LabeledField* settingsField(const QString& label, QWidget* control, const QString& hint)
{
    auto* field = new LabeledField(label, control, nullptr);
    if (!hint.isEmpty()) {
        field->setHelper(hint);
        field->setHelperAboveInput();
    }
    return field;
}

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    return {kSwitchWidth, kSwitchHeight};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel is left free on each side for the outline: the track is 38 by 20 and its radius
    // 10, which makes the ends half circles.
    const QRectF track = QRectF(0, 0, kSwitchWidth, kSwitchHeight).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2.0;
    QColor fill = isChecked() ? theme.scheme.primary : theme.scheme.surfaceContainerHighest;
    QColor knob = isChecked() ? theme.scheme.onPrimary : theme.scheme.outline;
    if (!isEnabled()) {
        fill = withOpacity(fill, 0.38);
        knob = withOpacity(knob, 0.38);
    }
    painter.setPen(isChecked() ? Qt::NoPen : QPen(theme.scheme.outline, 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    // The knob sits at the end the switch points to: the trailing end when on.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // True when exactly one of the two holds: on in a left-to-right layout, or off in a
    // right-to-left one.
    const bool atRight = isChecked() != rtl;
    // A 14 px knob with 3 px of track around it: `x` is 4 at the left end and 22 at the right one.
    const qreal size = track.height() - 6;
    const qreal x = atRight ? track.right() - 3 - size : track.left() + 3;
    painter.setPen(Qt::NoPen);
    painter.setBrush(knob);
    painter.drawEllipse(QRectF(x, track.top() + 3, size, size));
}

SettingsSwitchTile::SettingsSwitchTile(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLine(title, 14, QFont::DemiBold, false));
    texts->addWidget(textLine(subtitle, 12, QFont::Normal, true));
    row->addLayout(texts, 1);
    m_switch = new ToggleSwitch;
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // `clicked` comes from the user's clicks and from `click`, but not from `setChecked`, so
    // `setOn` stays silent. It carries the new checked state.
    connect(m_switch, &QAbstractButton::clicked, this, &SettingsSwitchTile::switched);
    setCursor(Qt::PointingHandCursor);
}

void SettingsSwitchTile::setOn(bool on)
{
    m_switch->setChecked(on);
}

void SettingsSwitchTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the row does nothing, so the user can still back out by dragging away.
    // `click` flips the switch and emits `clicked`, where `setChecked` would leave the listeners
    // unaware.
    if (event->button() == Qt::LeftButton && m_switch->isEnabled() && rect().contains(event->pos())) {
        m_switch->click();
    }
}

OptionCard::OptionCard(IconGlyph glyph, const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_subtitle(subtitle)
{
    setText(title);
    setCheckable(true);
    // Cards under the same parent widget exclude each other; cards in different parents do not.
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Lets a layout ask `heightForWidth` for its real width, as a narrower card wraps the subtitle
    // onto more lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void OptionCard::setGlyph(IconGlyph glyph)
{
    m_glyph = glyph;
    update();
}

QSize OptionCard::sizeHint() const
{
    return {360, heightForWidth(360)};
}

int OptionCard::heightForWidth(int width) const
{
    const AppTheme& theme = activeTheme();
    // The text gets what the paddings, the icon, the check mark and two gaps of 12 leave: 266 px
    // of a 360 px card. The floor of 40 keeps the wrapping width positive in a very narrow card.
    const int textWidth = qMax(40, width - 2 * kOptionPadding - kOptionGlyph - kOptionCheck - 24);
    const QFontMetrics titleMetrics(theme.font(14, QFont::DemiBold));
    const QFontMetrics subtitleMetrics(theme.font(12));
    // The rectangle's height of 10000 only gives the wrapped text room; the height returned is
    // that of the lines it really takes.
    const int subtitleHeight
        = subtitleMetrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, m_subtitle).height();
    return 2 * kOptionPadding + titleMetrics.height() + 4 + subtitleHeight;
}

void OptionCard::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(
        QPen(isChecked() ? theme.scheme.primary : theme.scheme.outlineVariant, isChecked() ? 2.0 : 1.0));
    painter.setBrush(isChecked() ? withOpacity(theme.scheme.primary, 0.06) : theme.scheme.surface);
    painter.drawRoundedRect(box, 10, 10);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect inner = rect().adjusted(kOptionPadding, kOptionPadding, -kOptionPadding, -kOptionPadding);
    const QColor accent = isChecked() ? theme.scheme.primary : theme.scheme.onSurfaceVariant;
    // `QRect::right` is the last pixel inside, hence the + 1. In a 360 px card `inner` runs from
    // 14 to 345, so a right-to-left icon starts at 324 and ends flush with the padding.
    const QRectF glyph(
        rtl ? inner.right() + 1 - kOptionGlyph : inner.left(), inner.top(), kOptionGlyph, kOptionGlyph);
    paintGlyph(painter, glyph, m_glyph, accent);
    if (isChecked()) {
        const QRectF check(rtl ? inner.left() : inner.right() + 1 - kOptionCheck,
            inner.top() + (inner.height() - kOptionCheck) / 2.0, kOptionCheck, kOptionCheck);
        paintGlyph(painter, check, IconGlyph::check, theme.scheme.primary);
    }
    // Both ends are reserved even when no check mark is drawn, so selecting a card does not wrap
    // its subtitle anew. At 360 px this leaves 332 - 34 - 32 = 266, the width `heightForWidth`
    // measured with.
    const int textStart = kOptionGlyph + 12;
    const int textEnd = kOptionCheck + 12;
    const QRect texts
        = rtl ? inner.adjusted(textEnd, 0, -textStart, 0) : inner.adjusted(textStart, 0, -textEnd, 0);
    // The painter takes the widget's direction: the leading edge is the right one in Arabic.
    const Qt::Alignment side = Qt::AlignLeading;
    const QFont titleFont = theme.font(14, QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(theme.scheme.onSurface);
    const int titleHeight = QFontMetrics(titleFont).height();
    painter.drawText(
        QRect(texts.left(), texts.top(), texts.width(), titleHeight), int(side | Qt::AlignVCenter), text());
    painter.setFont(theme.font(12));
    painter.setPen(theme.scheme.onSurfaceVariant);
    // Starts below the title and the gap of 4 that `heightForWidth` counts as well.
    painter.drawText(
        texts.adjusted(0, titleHeight + 4, 0, 0), int(side | Qt::AlignTop | Qt::TextWordWrap), m_subtitle);
}

} // namespace zavod
