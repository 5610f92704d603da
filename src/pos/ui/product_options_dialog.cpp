/*
 * Lets the cashier choose the variant, add-ons and quantity of one product and hands the choice
 * back to a coroutine. The selection object holds the state: the constructor builds the widgets
 * from it once, click and key handlers change it, and refresh() then copies it into the widgets,
 * which decide nothing themselves. Header, scrolling body and footer are stacked in one frame
 * whose height fits the parent window. The dialog keeps the keyboard focus, so Enter, Escape and
 * the keypad work whatever was tapped last. A result is stored only by add(), before accept(), and
 * is read after the dialog closes.
 */
#include "pos/ui/product_options_dialog.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/flow_layout.h"
#include "core/ui/icons.h"
#include "core/ui/outside_click_closer.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "products/product_units.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPadding = 20;
constexpr int kChipHeight = 36;
constexpr int kTileMinHeight = 56;
// Applied to the whole chip; a dimmed chip stays enabled and can be clicked, unlike one out of
// stock.
constexpr qreal kDimmedOpacity = 0.45;
const QColor kSuccessLight{0x2E, 0x7D, 0x32};
const QColor kSuccessDark{0x81, 0xC7, 0x84};

QColor successColor()
{
    return activeTheme().isDark() ? kSuccessDark : kSuccessLight;
}

QColor toneColor(StatusTone tone)
{
    switch (tone) {
    case StatusTone::success:
        return successColor();
    case StatusTone::error:
        return activeTheme().scheme.error;
    case StatusTone::neutral:
        break;
    }
    return activeTheme().scheme.onSurfaceVariant;
}

// Replaces the label's whole style sheet, so a label coloured here cannot keep other rules set
// that way.
void setTextColor(QLabel* label, const QColor& color)
{
    label->setStyleSheet(u"color: %1;"_s.arg(cssColor(color)));
}

// One value of an option. Selected: tinted with a bold text; disabled: greyed with the out of
// stock note; dimmed: available, but not with the other choices.
class ValueChip : public QAbstractButton {
public:
    ValueChip(QString value, std::optional<QString> price)
        : m_value(std::move(value))
        , m_price(std::move(price))
    {
        setCursor(Qt::PointingHandCursor);
        // The dialog keeps the keyboard: Enter adds, whatever was tapped last.
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(m_value);
    }

    void setState(const ValueChipState& state)
    {
        // Stored first, because label() and the size hint read it. The note for a value out of
        // stock and the bold font of a chosen one change the width, so the layout is told through
        // updateGeometry().
        m_state = state;
        setEnabled(state.available);
        setText(label());
        updateGeometry();
        update();
    }
    bool isDimmed() const { return m_state.available && !m_state.compatible; }
    bool isChosen() const { return m_state.chosen; }

    QSize sizeHint() const override
    {
        const QFontMetrics plain(valueFont());
        const QFontMetrics bold(activeTheme().font(13, QFont::Bold));
        // Measured in the font the value is drawn in, so a chip grows when chosen. A value 40 wide
        // with a price of 30 gives 40 + 30 + 28 = 98.
        int width = plain.horizontalAdvance(valueText());
        if (m_price) {
            width += bold.horizontalAdvance(u"  "_s + *m_price);
        }
        return {width + 2 * 14, kChipHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = activeTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDimmed()) {
            painter.setOpacity(kDimmedOpacity);
        }
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = theme.surfaces.chipRadius + 2;
        QColor border = theme.fixed.fieldBorder;
        QColor fill = theme.scheme.surface;
        QColor ink = theme.scheme.onSurface;
        // Chosen is tested before disabled, so a chosen value that is out of stock still shows as
        // chosen.
        if (m_state.chosen) {
            border = theme.scheme.primary;
            fill = withOpacity(theme.scheme.primary, 0.12);
            ink = theme.scheme.primary;
        } else if (!isEnabled()) {
            fill = theme.scheme.surfaceContainerLow;
            ink = withOpacity(theme.scheme.onSurface, theme.button.disabledTextOpacity);
        }
        painter.setPen(QPen(border, m_state.chosen ? 1.6 : 1.0));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, radius, radius);

        const QFont plain = valueFont();
        const QFont bold = activeTheme().font(13, QFont::Bold);
        const QString text = valueText();
        const int textWidth = QFontMetrics(plain).horizontalAdvance(text);
        const QString price = m_price ? u"  "_s + *m_price : QString();
        const int priceWidth = m_price ? QFontMetrics(bold).horizontalAdvance(price) : 0;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Value and price are centred as one block. In a width of 100 with 40 for the value and 20
        // for the price, start is 20: left-to-right the value begins at 20 and the price at 60,
        // right-to-left the value at 40 and the price at 20.
        const int start = (width() - textWidth - priceWidth) / 2;
        const QRect valueRect(rtl ? width() - start - textWidth : start, 0, textWidth, height());
        const QRect priceRect(
            rtl ? valueRect.left() - priceWidth : valueRect.right() + 1, 0, priceWidth, height());
        painter.setPen(ink);
        painter.setFont(plain);
        painter.drawText(valueRect, Qt::AlignCenter, text);
        if (m_price) {
            painter.setFont(bold);
            painter.drawText(priceRect, Qt::AlignCenter, price);
        }
    }

private:
    QFont valueFont() const { return activeTheme().font(13, m_state.chosen ? QFont::Bold : QFont::Medium); }
    QString valueText() const
    {
        if (m_state.available) {
            return m_value;
        }
        return m_value + u"  \u00B7 "_s + trKey(u"variants.outOfStock"_s);
    }
    QString label() const { return m_price ? valueText() + u"  "_s + *m_price : valueText(); }

    QString m_value;
    std::optional<QString> m_price;
    ValueChipState m_state;
};

// One add-on of a group: a radio tile in a single-choice group, a check tile otherwise, with the
// name (at most two lines) and its price, or "free", under it.
class AddonTile : public QAbstractButton {
public:
    AddonTile(const Addon& addon, bool radio)
        : m_radio(radio)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setCheckable(true);
        setText(addon.name);
        setAccessibleName(addon.name);
        // A price of zero or below shows as free. For the others ltrIsolate() keeps sign and
        // amount in order inside right-to-left text.
        m_free = addon.price <= 0;
        m_price = m_free ? trKey(u"addons.free"_s)
                         : ltrIsolate(trKey(u"addons.plusPrice"_s, {{u"price"_s, formatMoney(addon.price)}}));
        setMinimumHeight(kTileMinHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override { return {200, heightForWidth(std::max(width(), 200))}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Wraps at the width paintEvent() uses, so the two agree on the number of lines; a tile of
        // 200 leaves 200 - 40 - 12 = 148 for the name. With line spacings of 17 and 15, one line
        // needs 10 + 17 + 2 + 15 + 10 = 54 and gets the minimum of 56, two lines need 71.
        const int lines = int(nameLines(width - textInset() - 12).size());
        const int height = 10 + lines * QFontMetrics(nameFont()).lineSpacing() + 2
            + QFontMetrics(priceFont()).lineSpacing() + 10;
        return std::max(height, kTileMinHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = activeTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = theme.surfaces.listRowRadius;
        painter.setPen(
            QPen(isChecked() ? theme.scheme.primary : theme.scheme.outlineVariant, isChecked() ? 1.6 : 1.0));
        painter.setBrush(isChecked() ? withOpacity(theme.scheme.primary, 0.08) : theme.scheme.surface);
        painter.drawRoundedRect(box, radius, radius);

        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int mark = 18;
        const QRectF indicator(rtl ? width() - 12 - mark : 12, (height() - mark) / 2.0, mark, mark);
        const QColor on = theme.scheme.primary;
        painter.setPen(QPen(isChecked() ? on : theme.scheme.outline, 1.6));
        painter.setBrush(isChecked() && !m_radio ? on : Qt::transparent);
        if (m_radio) {
            painter.drawEllipse(indicator.adjusted(1, 1, -1, -1));
            if (isChecked()) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(on);
                painter.drawEllipse(indicator.adjusted(5, 5, -5, -5));
            }
        } else {
            painter.drawRoundedRect(indicator.adjusted(1, 1, -1, -1), 3, 3);
            if (isChecked()) {
                QPainterPath tick;
                tick.moveTo(indicator.left() + 5, indicator.center().y());
                tick.lineTo(indicator.left() + 8, indicator.bottom() - 5);
                tick.lineTo(indicator.right() - 4, indicator.top() + 5);
                painter.setPen(QPen(theme.scheme.onPrimary, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(tick);
            }
        }

        const int textWidth = width() - textInset() - 12;
        const int left = rtl ? 12 : textInset();
        const QStringList lines = nameLines(textWidth);
        const QFontMetrics nameMetrics(nameFont());
        const QFontMetrics priceMetrics(priceFont());
        const int block = int(lines.size()) * nameMetrics.lineSpacing() + 2 + priceMetrics.lineSpacing();
        // Centred on the tile's actual height, which can exceed its own need when a neighbour in
        // the same grid row is taller.
        int y = (height() - block) / 2;
        // Mirrored by the painter in right-to-left: the text starts beside the indicator.
        const int align = int(Qt::AlignLeft | Qt::AlignVCenter);
        painter.setPen(theme.scheme.onSurface);
        painter.setFont(nameFont());
        for (const QString& line : lines) {
            painter.drawText(QRect(left, y, textWidth, nameMetrics.lineSpacing()), align, line);
            y += nameMetrics.lineSpacing();
        }
        y += 2;
        painter.setPen(m_free ? successColor() : theme.scheme.onSurfaceVariant);
        painter.setFont(priceFont());
        painter.drawText(QRect(left, y, textWidth, priceMetrics.lineSpacing()), align, m_price);
    }

private:
    // Margin 12, indicator 18 and gap 10, together 40. paintEvent() draws the indicator with the
    // same 12 and 18, so they change together.
    static int textInset() { return 12 + 18 + 10; }
    QFont nameFont() const { return activeTheme().font(14, QFont::Medium); }
    QFont priceFont() const { return activeTheme().font(12, QFont::DemiBold); }

    // The name wrapped to `width`, at most two lines, the second elided.
    QStringList nameLines(int width) const
    {
        const QFont font = nameFont();
        QTextLayout layout(text(), font);
        layout.beginLayout();
        QStringList lines;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            // The floor of 20 keeps the wrapping workable when the tile is narrower than its
            // insets and the width would be negative.
            line.setLineWidth(std::max(width, 20));
            // The second line takes the whole rest of the name, not just what fits, so that
            // elidedText() can show that something was cut. The loop ends here, so there is no
            // third line.
            if (lines.size() == 1) {
                const QString rest = text().mid(line.textStart());
                lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, std::max(width, 20));
                break;
            }
            lines << text().mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (lines.isEmpty()) {
            lines << QString();
        }
        return lines;
    }

    bool m_radio;
    bool m_free = false;
    QString m_price;
};

// No parent is set here; ownership passes to the widget whose layout takes the button.
QToolButton* roundButton(IconGlyph glyph, const QString& tooltip)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(glyphIcon(glyph, activeTheme().scheme.onSurfaceVariant));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tooltip);
    return button;
}

QLabel* wrappedLabel(const QString& text, int size, QFont::Weight weight)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(activeTheme().font(size, weight));
    return label;
}

} // namespace

ProductOptionsDialog::ProductOptionsDialog(ProductOptionsRequest request, QWidget* parent)
    : AppDialog(parent)
    , m_selection(std::move(request))
{
    new OutsideClickCloser(this);
    // The dialog itself takes the focus, which lets keyPressEvent() see the keys; the buttons made
    // here refuse it.
    setFocusPolicy(Qt::StrongFocus);
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    // The window less 20 on each side, but at least 360 and at most kMaxWidth: a window of 500
    // allows up to 460, one of 380 asks for 360 rather than 340. Without a parent there is nothing
    // to measure, so kMaxWidth applies.
    const int width = window ? std::min(kMaxWidth, std::max(window->width() - 40, 360)) : kMaxWidth;

    m_frame = new QWidget;
    AppDialog::content()->setContentsMargins(0, 0, 0, 0);
    AppDialog::content()->addWidget(m_frame);
    m_header = buildHeader();
    // The width without both side paddings, which helps decide whether a group gets two columns.
    m_bodyContent = buildBody(width - 2 * kPadding);
    m_scroll = new ScrollPanel(m_bodyContent);
    m_footer = buildFooter();

    auto* column = new QVBoxLayout(m_frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_scroll, 1);
    column->addWidget(m_footer);
    // The width comes before refresh() and fitToWindow(): the texts filled in by the first affect
    // how high the body wraps, and the second measures at the frame's width.
    m_frame->setFixedWidth(width);
    refresh();
    fitToWindow();
}

ProductOptionsDialog::~ProductOptionsDialog() = default;

QWidget* ProductOptionsDialog::buildHeader()
{
    const Product& product = m_selection.request().product;
    auto* header = new QWidget;
    auto* name = wrappedLabel(product.name, 18, QFont::Bold);
    name->setMaximumHeight(2 * QFontMetrics(name->font()).lineSpacing() + 2);
    const QString price = formatMoney(product.salePrice);
    // While a variant has to be chosen, the sale price is worded as a starting price. This line is
    // not touched by refresh(), so it keeps its wording after a choice.
    auto* priceLine = new QLabel(m_selection.needsVariant()
            ? trKey(u"variants.fromPrice"_s, {{u"price"_s, ltrIsolate(price)}})
            : price);
    priceLine->setFont(activeTheme().font(14, QFont::DemiBold));
    setTextColor(priceLine, activeTheme().scheme.primary);
    m_close = roundButton(IconGlyph::close, trKey(u"pos.close"_s));
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(name);
    text->addWidget(priceLine);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(kPadding, kPadding, kPadding - 6, 12);
    row->setSpacing(10);
    row->addLayout(text, 1);
    row->addWidget(m_close, 0, Qt::AlignTop);
    return header;
}

// Builds the options, the status line and the add-on groups once, and records each chip, tile and
// message with the option or group it belongs to. refresh() and the lookup methods work from these
// lists, so a control left out of them would never be updated.
QWidget* ProductOptionsDialog::buildBody(int width)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kPadding, 4, kPadding, 12);
    column->setSpacing(10);

    const QList<OptionSelector>& selectors = m_selection.options();
    for (int i = 0; i < int(selectors.size()); ++i) {
        auto* title = new QLabel(selectors[i].title);
        title->setFont(activeTheme().font(13, QFont::DemiBold));
        setStyleRole(title, u"muted"_s);
        column->addWidget(title);
        auto* chips = new QWidget;
        auto* flow = new FlowLayout(chips, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString& value : selectors[i].values) {
            std::optional<QString> price;
            // Without a chip price the chip shows the value alone. The amount is read once here
            // and does not follow later choices.
            if (const std::optional<qint64> amount = m_selection.chipPrice(i, value)) {
                price = formatMoney(*amount);
            }
            auto* chip = new ValueChip(value, price);
            flow->addWidget(chip);
            // Index and value are captured by copy, since the loop variables are gone when the
            // click comes. The whole dialog is refreshed, because one choice can change which
            // values of the other options fit.
            connect(chip, &QAbstractButton::clicked, this, [this, i, value] {
                m_selection.chooseValue(i, value);
                refresh();
            });
            m_chips.push_back(ChipRef{i, value, chip});
        }
        column->addWidget(chips);
        column->addSpacing(4);
    }
    // The status line is created only when a variant has to be chosen, so refresh() and
    // statusText() test it for null.
    if (m_selection.needsVariant()) {
        m_status = wrappedLabel(QString(), 13, QFont::DemiBold);
        column->addWidget(m_status);
        column->addSpacing(6);
    }

    for (const AddonGroup& group : m_selection.request().addonGroups) {
        auto* block = new QWidget;
        setStyleRole(block, u"card"_s);
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(12, 12, 12, 12);
        blockColumn->setSpacing(8);
        auto* name = new QLabel(group.name);
        name->setFont(activeTheme().font(15, QFont::DemiBold));
        const bool required = group.minSelect > 0;
        auto* badge = new QLabel(trKey(required ? u"addons.required"_s : u"addons.optional"_s));
        badge->setFont(activeTheme().font(activeTheme().surfaces.chipTextSize, QFont::DemiBold));
        const QColor badgeColor
            = required ? activeTheme().scheme.error : activeTheme().scheme.onSurfaceVariant;
        badge->setStyleSheet(
            u"color: %1; background: %2; border-radius: %3px; padding: 2px 8px;"_s.arg(cssColor(badgeColor),
                cssColor(withOpacity(badgeColor, 0.12)), QString::number(activeTheme().surfaces.chipRadius)));
        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(name);
        head->addWidget(badge);
        head->addStretch(1);
        if (const std::optional<QString> rule = addonGroupRuleText(group.minSelect, group.maxSelect)) {
            auto* ruleText = new QLabel(*rule);
            ruleText->setFont(activeTheme().font(12));
            setStyleRole(ruleText, u"muted"_s);
            head->addWidget(ruleText);
        }
        blockColumn->addLayout(head);

        // Inactive add-ons are dropped before the count, so they neither push a group into two
        // columns nor leave holes in the grid.
        QList<Addon> active;
        for (const Addon& addon : group.addons) {
            if (addon.isActive) {
                active << addon;
            }
        }
        const bool twoColumns = active.size() > kOneColumnAddons && width >= kTwoColumnWidth;
        auto* tiles = new QGridLayout;
        tiles->setSpacing(8);
        // Exactly 1 makes a single choice; any other maximum gives check tiles that toggle one by
        // one.
        const bool radio = group.maxSelect == 1;
        for (int n = 0; n < int(active.size()); ++n) {
            const Addon addon = active[n];
            auto* tile = new AddonTile(addon, radio);
            if (twoColumns) {
                // Filled row by row: n = 2 goes to row 1, column 0, and n = 5 to row 2, column 1.
                tiles->addWidget(tile, n / 2, n % 2);
            } else {
                tiles->addWidget(tile, n, 0);
            }
            // The tile is checkable, so a click has already flipped it when this runs. refresh()
            // sets it again from the selection, which also clears a tile that is no longer chosen
            // in a single-choice group and undoes a click the selection did not take.
            connect(tile, &QAbstractButton::clicked, this, [this, group, addon, radio] {
                if (radio) {
                    m_selection.chooseSingleAddon(group, addon.id);
                } else {
                    m_selection.toggleAddon(group, addon);
                }
                refresh();
            });
            m_tiles.push_back(TileRef{group, addon, tile});
        }
        if (twoColumns) {
            tiles->setColumnStretch(0, 1);
            tiles->setColumnStretch(1, 1);
        }
        blockColumn->addLayout(tiles);
        auto* message = wrappedLabel(QString(), 12, QFont::Medium);
        setTextColor(message, activeTheme().scheme.error);
        message->hide();
        blockColumn->addWidget(message);
        m_groups.push_back(GroupRef{group, message, twoColumns});
        column->addWidget(block);
    }
    column->addStretch(1);
    return body;
}

QWidget* ProductOptionsDialog::buildFooter()
{
    auto* footer = new QWidget;
    setStyleRole(footer, u"surface"_s);
    auto* quantityLabel = new QLabel(trKey(u"pos.options.quantity"_s));
    quantityLabel->setFont(activeTheme().font(12));
    setStyleRole(quantityLabel, u"muted"_s);
    m_minus = roundButton(IconGlyph::chevronDown, trKey(u"pos.options.decrease"_s));
    m_minus->setText(u"\u2212"_s);
    m_minus->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_minus->setFont(activeTheme().font(20, QFont::Bold));
    m_plus = roundButton(IconGlyph::add, trKey(u"pos.options.increase"_s));
    m_plus->setText(u"+"_s);
    m_plus->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_plus->setFont(activeTheme().font(20, QFont::Bold));
    m_quantity = new QLabel;
    m_quantity->setFont(activeTheme().font(15, QFont::DemiBold));
    m_quantity->setAlignment(Qt::AlignCenter);
    m_quantity->setMinimumWidth(64);
    connect(m_minus, &QToolButton::clicked, this, [this] {
        m_selection.decreaseQuantity();
        refresh();
    });
    connect(m_plus, &QToolButton::clicked, this, [this] {
        m_selection.increaseQuantity();
        refresh();
    });
    auto* stepper = new QHBoxLayout;
    stepper->setSpacing(4);
    stepper->addWidget(m_minus);
    stepper->addWidget(m_quantity);
    stepper->addWidget(m_plus);
    auto* quantityColumn = new QVBoxLayout;
    quantityColumn->setSpacing(2);
    quantityColumn->addWidget(quantityLabel);
    quantityColumn->addLayout(stepper);

    auto* totalLabel = new QLabel(trKey(u"pos.options.total"_s));
    totalLabel->setFont(activeTheme().font(12));
    setStyleRole(totalLabel, u"muted"_s);
    m_total = new QLabel;
    m_total->setFont(activeTheme().font(18, QFont::Bold));
    m_unitLine = new QLabel;
    m_unitLine->setFont(activeTheme().font(12));
    setStyleRole(m_unitLine, u"muted"_s);
    auto* totalColumn = new QVBoxLayout;
    totalColumn->setSpacing(2);
    totalColumn->addWidget(totalLabel);
    totalColumn->addWidget(m_total);
    totalColumn->addWidget(m_unitLine);

    // The button has no handler yet; refresh() gives it one whenever the selection can be added.
    m_add = new AppButton(trKey(u"pos.options.addToCart"_s));
    m_add->setGlyph(IconGlyph::add);
    m_add->setToolTip(trKey(u"pos.options.addTooltip"_s));
    m_add->setFocusPolicy(Qt::NoFocus);

    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(kPadding, 12, kPadding, kPadding);
    row->setSpacing(16);
    row->addLayout(quantityColumn);
    row->addLayout(totalColumn, 1);
    row->addWidget(m_add, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(divider);
    column->addLayout(row);
    return footer;
}

// Copies the selection into the widgets. It has to run after each change of m_selection, since
// nothing else updates the chips, tiles, messages and totals.
void ProductOptionsDialog::refresh()
{
    for (const ChipRef& chip : m_chips) {
        // The cast is valid because buildBody() puts only ValueChip objects into m_chips.
        static_cast<ValueChip*>(chip.button)->setState(m_selection.valueState(chip.option, chip.value));
    }
    if (m_status) {
        const VariantStatusLine status = m_selection.statusLine();
        m_status->setText(status.text);
        setTextColor(m_status, toneColor(status.tone));
    }
    for (const TileRef& tile : m_tiles) {
        // setChecked() does not emit clicked, so the handlers that call refresh() are not entered
        // again.
        tile.button->setChecked(m_selection.isAddonChosen(tile.group, tile.addon.id));
    }
    for (const GroupRef& group : m_groups) {
        const std::optional<QString> message = m_selection.groupMessage(group.group);
        group.message->setText(message.value_or(QString()));
        group.message->setVisible(message.has_value());
    }
    const QString unit = unitLabel(m_selection.request().product.unit);
    m_quantity->setText(ltrIsolate(formatGroupedQty(m_selection.quantity()) + u' ' + unit));
    m_minus->setEnabled(m_selection.canDecrease());
    const std::optional<qint64> total = m_selection.total();
    m_total->setText(total ? formatMoney(*total) : u"\u2014"_s);
    if (const std::optional<qint64> unitPrice = m_selection.unitPrice()) {
        m_unitLine->setText(trKey(u"pos.options.unitTimesQty"_s,
            {{u"price"_s, formatMoney(*unitPrice)}, {u"qty"_s, formatGroupedQty(m_selection.quantity())}}));
        m_unitLine->show();
    } else {
        // Cleared as well as hidden, so unitLineText() does not return the last price.
        m_unitLine->clear();
        m_unitLine->hide();
    }
    // The handler is taken away while the selection cannot be added. add() tests the same
    // condition again, because Enter calls it without going through the button.
    if (m_selection.canAdd()) {
        m_add->setOnPressed([this] { add(); });
    } else {
        m_add->setOnPressed({});
    }
}

// Gives the frame the height its parts want, up to a limit. With a window of 700, 660 is available
// before the clamp between kMinHeight and kMaxHeight. If header, body and footer want 80 + 500 +
// 90 = 670 and the limit is 660, the frame gets 660 and the body scrolls. The body is the part
// that gives way because only the scroll area has a stretch.
void ProductOptionsDialog::fitToWindow()
{
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const int available = window ? window->height() - 40 : kMaxHeight;
    const int limit = std::clamp(available, kMinHeight, kMaxHeight);
    // The body scrolls: the dialog grows with it up to the limit.
    QLayout* body = m_bodyContent->layout();
    // Wrapped labels, flowing chips and tiles need more height when narrow, so the body is asked
    // for its height at the frame's width; the plain size hint would not account for that width.
    const int bodyHeight = body->hasHeightForWidth() ? body->totalHeightForWidth(m_frame->width())
                                                     : body->totalSizeHint().height();
    const int wanted = m_header->sizeHint().height() + bodyHeight + m_footer->sizeHint().height();
    m_frame->setFixedHeight(std::min(wanted, limit));
}

// Reached by the button and by Enter. The result is stored before accept(), because it is read
// once the dialog has finished. If tryAdd() gives nothing, the dialog stays open and refresh()
// shows the state the attempt left behind.
void ProductOptionsDialog::add()
{
    if (!m_selection.canAdd()) {
        return;
    }
    if (std::optional<ProductOptionsResult> chosen = m_selection.tryAdd()) {
        m_result = std::move(chosen);
        accept();
        return;
    }
    refresh();
}

QList<QAbstractButton*> ProductOptionsDialog::valueChips(int option) const
{
    QList<QAbstractButton*> out;
    for (const ChipRef& chip : m_chips) {
        if (chip.option == option) {
            out << chip.button;
        }
    }
    return out;
}

// Null for unknown ids and also for an inactive add-on, which never got a tile.
QAbstractButton* ProductOptionsDialog::addonTile(const QString& groupId, const QString& addonId) const
{
    for (const TileRef& tile : m_tiles) {
        if (tile.group.id == groupId && tile.addon.id == addonId) {
            return tile.button;
        }
    }
    return nullptr;
}

QString ProductOptionsDialog::groupMessage(const QString& groupId) const
{
    for (const GroupRef& group : m_groups) {
        if (group.group.id == groupId) {
            // isVisibleTo() ignores whether the dialog itself is on screen, so a message is found
            // before the dialog is shown too; isVisible() would be false then.
            return group.message->isVisibleTo(m_frame) ? group.message->text() : QString();
        }
    }
    return {};
}

bool ProductOptionsDialog::hasTwoColumns(const QString& groupId) const
{
    for (const GroupRef& group : m_groups) {
        if (group.group.id == groupId) {
            return group.twoColumns;
        }
    }
    return false;
}

QString ProductOptionsDialog::statusText() const
{
    return m_status ? m_status->text() : QString();
}

QString ProductOptionsDialog::totalText() const
{
    return m_total->text();
}

QString ProductOptionsDialog::unitLineText() const
{
    return m_unitLine->text();
}

// This is the text as displayed, with the unit and what ltrIsolate() adds.
QString ProductOptionsDialog::plainQtyText() const
{
    return m_quantity->text();
}

// Enter and Escape are handled here and accepted, so they do not reach the base class, where
// QDialog has its own use for both keys. Plus and minus count only from the keypad; from the main
// keys they go on to the base class.
void ProductOptionsDialog::keyPressEvent(QKeyEvent* event)
{
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        add();
        event->accept();
        return;
    case Qt::Key_Escape:
        reject();
        event->accept();
        return;
    case Qt::Key_Plus:
        if (keypad) {
            m_selection.increaseQuantity();
            refresh();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Minus:
        if (keypad) {
            // The key is not held back by canDecrease() as the button is, so this call also
            // happens at the lower limit.
            m_selection.decreaseQuantity();
            refresh();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    AppDialog::keyPressEvent(event);
}

void ProductOptionsDialog::showEvent(QShowEvent* event)
{
    // The parent window may have changed size since construction, so the height is worked out
    // again before the base class handles the event.
    fitToWindow();
    AppDialog::showEvent(event);
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

// Suspends the caller until the dialog is done. The request is taken by value, so it lives in the
// coroutine frame rather than depending on the caller. Any code other than Accepted gives nullopt.
QCoro::Task<std::optional<ProductOptionsResult>> showProductOptions(
    ProductOptionsRequest request, QWidget* parent)
{
    // Without an active window the parent stays null, and the dialog falls back to kMaxWidth and
    // kMaxHeight as its bounds.
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    QPointer<ProductOptionsDialog> dialog = new ProductOptionsDialog(std::move(request), parent);
    co_return co_await runDialog(dialog, [](ProductOptionsDialog& shown, int code) {
        return code == QDialog::Accepted ? shown.result() : std::nullopt;
    });
}

} // namespace zavod
