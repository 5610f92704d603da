/*
 * Draws a floating calculator with a title bar to drag it by, a display and a keypad. A key click
 * goes through `press` to `m_calculator`, which keeps the calculation and supplies the text;
 * `refreshDisplay` then picks a font size and hands text, colour and font to the display. The
 * place lives in `m_position`, in the parent's coordinates, and is set through `moveTo`, which
 * clamps it. Hiding clears the calculation, the place and any drag, so the next opening starts
 * afresh.
 */
#include "pos/ui/calculator_panel.h"

#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "core/ui/tooltip_icon_button.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPadding = 12;
constexpr int kKeySpacing = 8;
constexpr int kRadius = 16;
constexpr int kDisplayLargest = 30;
constexpr int kDisplaySmallest = 12;

enum class KeyKind { clear, function, equals, number };

// Sorts a key by its face, for its colours and font weight. Whatever is not "C", "=", a digit or
// the point counts as a function, which takes in percent, backspace and the operators.
KeyKind kindOf(const QString& face)
{
    if (face == u"C"_s) {
        return KeyKind::clear;
    }
    if (face == u"="_s) {
        return KeyKind::equals;
    }
    if (face.size() == 1 && (face.front().isDigit() || face.front() == u'.')) {
        return KeyKind::number;
    }
    return KeyKind::function;
}

std::pair<QColor, QColor> keyColors(KeyKind kind)
{
    const ColorScheme& scheme = activeTheme().scheme;
    switch (kind) {
    case KeyKind::clear:
        return {scheme.errorContainer, scheme.onErrorContainer};
    case KeyKind::function:
        return {scheme.secondaryContainer, scheme.onSecondaryContainer};
    case KeyKind::equals:
        return {scheme.primary, scheme.onPrimary};
    case KeyKind::number:
        // Left to the return after the switch, so that the function returns a value on every path.
        break;
    }
    return {scheme.surfaceContainerHighest, scheme.onSurface};
}

} // namespace

// The calculator's figures, drawn left to right and against the end in every language.
class CalculatorDisplay : public QWidget {
public:
    QString text() const { return m_text; }
    void showText(const QString& text, const QColor& color, const QFont& font)
    {
        m_text = text;
        m_color = color;
        // Kept as the widget's own font, because `paintEvent` both measures and draws with it.
        setFont(font);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Placed part by part from the left: a right-to-left screen reorders even a forced
        // left-to-right line, and "12 + 3" would read "3 + 12".
        const QStringList parts = m_text.split(u' ');
        const QFontMetricsF metrics(font());
        const qreal gap = metrics.horizontalAdvance(u' ');
        // One gap fewer than parts: "12 + 3" has three parts and two gaps. An empty text still
        // splits into one empty part, so the count does not go below zero.
        qreal width = gap * qreal(parts.size() - 1);
        for (const QString& part : parts) {
            width += metrics.horizontalAdvance(part);
        }
        const QRectF area(contentsRect());
        qreal x = area.right() - width;
        // Centres the text's ascent and descent in the area: with a height of 60, an ascent of 24
        // and a descent of 6 the baseline lies 39 below the top, leaving 15 free above and below.
        const qreal baseline = area.top() + (area.height() + metrics.ascent() - metrics.descent()) / 2;
        QPainter painter(this);
        painter.setPen(m_color);
        for (const QString& part : parts) {
            painter.drawText(QPointF(x, baseline), part);
            x += metrics.horizontalAdvance(part) + gap;
        }
    }

private:
    QString m_text;
    QColor m_color;
};

CalculatorPanel::CalculatorPanel(std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_onClose(std::move(onClose))
{
    setObjectName(u"calculatorPanel"_s);
    setAttribute(Qt::WA_StyledBackground, false);
    // Has to come before `refreshDisplay` at the end of the constructor, which already reads
    // `width()` to fit the text.
    setFixedSize(Calculator::kPanelSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, kPadding);
    column->setSpacing(0);
    column->addWidget(buildTitleBar());

    m_display = new CalculatorDisplay;
    m_display->setLayoutDirection(Qt::LeftToRight);
    m_display->setFixedHeight(kDisplayHeight);
    m_display->setContentsMargins(kPadding + 4, 0, kPadding + 4, 0);
    column->addWidget(m_display);
    column->addWidget(buildKeypad(), 1);
    refreshDisplay();
}

QWidget* CalculatorPanel::buildTitleBar()
{
    const AppTheme& theme = activeTheme();
    m_titleBar = new QWidget;
    m_titleBar->setObjectName(u"calculatorTitleBar"_s);
    m_titleBar->setFixedHeight(kTitleHeight);
    m_titleBar->setAttribute(Qt::WA_StyledBackground, true);
    // Selecting by object name keeps the background off the child widgets. The top corners share
    // the radius of the outline drawn in `paintEvent`, so the bar does not stick out of it.
    m_titleBar->setStyleSheet(
        u"#calculatorTitleBar { background: %1; border-top-left-radius: %3px; border-top-right-radius: %3px; "
        u"}"
        u" #calculatorTitleBar QLabel { color: %2; }"_s.arg(cssColor(theme.scheme.primaryContainer),
            cssColor(theme.scheme.onPrimaryContainer), QString::number(kRadius)));
    m_titleBar->setCursor(Qt::SizeAllCursor);
    // The bar is a plain widget, so its dragging is handled in this panel's `eventFilter`.
    m_titleBar->installEventFilter(this);
    auto* row = new QHBoxLayout(m_titleBar);
    row->setContentsMargins(kPadding, 0, 4, 0);
    row->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(glyphIcon(IconGlyph::dialpad, theme.scheme.onPrimaryContainer).pixmap(20, 20));
    row->addWidget(icon);
    auto* title = new QLabel(trKey(u"pos.calc.title"_s));
    title->setFont(theme.font(14, QFont::DemiBold));
    row->addWidget(title, 1);
    auto* handle = new QLabel;
    handle->setPixmap(glyphIcon(IconGlyph::moreVertical, theme.scheme.onPrimaryContainer).pixmap(18, 18));
    row->addWidget(handle);
    m_close = new TooltipIconButton(IconGlyph::close, trKey(u"pos.calc.close"_s));
    m_close->setColor(theme.scheme.onPrimaryContainer);
    m_close->setAction([this] {
        // Closing is left to the callback: the panel does not hide itself, and with an empty
        // callback the button does nothing.
        if (m_onClose) {
            m_onClose();
        }
    });
    row->addWidget(m_close);
    return m_titleBar;
}

QWidget* CalculatorPanel::buildKeypad()
{
    auto* pad = new QWidget;
    auto* grid = new QGridLayout(pad);
    grid->setContentsMargins(kPadding, 0, kPadding, 0);
    grid->setSpacing(kKeySpacing);
    const QString backspace(Calculator::kBackspace);
    const QList<QStringList> rows{
        {u"C"_s, backspace, u"%"_s, QString(Calculator::kDivide)},
        {u"7"_s, u"8"_s, u"9"_s, QString(Calculator::kTimes)},
        {u"4"_s, u"5"_s, u"6"_s, QString(Calculator::kMinus)},
        {u"1"_s, u"2"_s, u"3"_s, QString(Calculator::kPlus)},
        {u"0"_s, u"."_s, u"="_s},
    };
    // Keys keep their places in a right-to-left screen, as a calculator's do.
    pad->setLayoutDirection(Qt::LeftToRight);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString& face = rows[r][c];
            // The last row has only three keys, so "=" spans two columns to fill the four.
            grid->addWidget(makeKey(face), r, c, 1, face == u"="_s ? 2 : 1);
        }
    }
    return pad;
}

QAbstractButton* CalculatorPanel::makeKey(const QString& face)
{
    const AppTheme& theme = activeTheme();
    auto* key = new QToolButton;
    key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A click leaves the keyboard focus where it was, so a later space key does not press a
    // calculator key.
    key->setFocusPolicy(Qt::NoFocus);
    key->setCursor(Qt::PointingHandCursor);
    const auto [background, foreground] = keyColors(kindOf(face));
    if (face == QString(Calculator::kBackspace)) {
        key->setIcon(glyphIcon(IconGlyph::backspace, foreground));
        key->setIconSize(QSize(20, 20));
        key->setToolTip(face);
    } else {
        key->setText(face);
    }
    key->setFont(theme.font(18, kindOf(face) == KeyKind::number ? QFont::Medium : QFont::DemiBold));
    key->setStyleSheet(
        u"QToolButton { background: %1; color: %2; border: none; border-radius: 10px; }"
        u" QToolButton:hover { background: %3; }"
        u" QToolButton:pressed { background: %4; }"_s.arg(cssColor(background), cssColor(foreground),
            cssColor(background.darker(106)), cssColor(background.darker(115))));
    // The face is also the input the calculator receives, so changing a label changes what the key
    // does.
    connect(key, &QToolButton::clicked, this, [this, face] { press(face); });
    m_keys.insert(face, key);
    return key;
}

void CalculatorPanel::press(const QString& face)
{
    m_calculator.press(face);
    refreshDisplay();
}

QString CalculatorPanel::displayText() const
{
    return m_display->text();
}

void CalculatorPanel::refreshDisplay()
{
    const AppTheme& theme = activeTheme();
    const QString text = m_calculator.displayText();
    // Takes off the same 12 + 4 = 16 px a side as the display's contents margins; the two have to
    // change together.
    const int room = width() - 2 * (kPadding + 4);
    int size = kDisplayLargest;
    QFont font = theme.font(size, QFont::DemiBold);
    // Goes down from 30 one step at a time and stops at 12. A text too wide even then is still
    // drawn, and being set against the right edge it loses its beginning, not its last figures.
    while (size > kDisplaySmallest && QFontMetrics(font).horizontalAdvance(text) > room) {
        --size;
        font = theme.font(size, QFont::DemiBold);
    }
    m_display->showText(text, m_calculator.isError() ? theme.scheme.error : theme.scheme.onSurface, font);
}

QSize CalculatorPanel::areaSize() const
{
    // Without a parent the panel's own size stands in for the area.
    return parentWidget() ? parentWidget()->size() : size();
}

void CalculatorPanel::moveTo(QPoint position)
{
    m_position = Calculator::clampPanelPosition(position, areaSize());
    move(*m_position);
}

void CalculatorPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A place set through `moveTo` before showing is kept. The default waits until now because it
    // depends on the parent's size, which may not be settled at construction.
    if (!m_position) {
        moveTo(Calculator::defaultPanelPosition(areaSize()));
    }
    // Lifts the panel above its sibling widgets, which could otherwise cover it.
    raise();
}

void CalculatorPanel::hideEvent(QHideEvent* event)
{
    m_calculator.pressClear();
    m_position.reset();
    // A drag cut short by hiding is dropped, so no later mouse move continues it.
    m_dragStart.reset();
    refreshDisplay();
    QWidget::hideEvent(event);
}

bool CalculatorPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Dragging is worked out in the parent's coordinates, so without a parent there is none.
    if (watched != m_titleBar || !parentWidget()) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            // The panel moves under the cursor, so a position local to the bar would shift with
            // every step; the parent's coordinates stay still.
            m_dragStart = parentWidget()->mapFromGlobal(press->globalPosition().toPoint());
            m_dragOrigin = pos();
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_dragStart) {
            auto* move = static_cast<QMouseEvent*>(event);
            const QPoint now = parentWidget()->mapFromGlobal(move->globalPosition().toPoint());
            // Measured from the start of the drag, not from the last step, so clamping at an edge
            // adds no drift. From origin (100, 50), a press at (110, 60) and the cursor now at
            // (150, 90) give (140, 80).
            moveTo(m_dragOrigin + (now - *m_dragStart));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragStart) {
            m_dragStart.reset();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CalculatorPanel::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.scheme.outlineVariant, 1.0));
    painter.setBrush(theme.scheme.surfaceContainerLow);
    // Half a pixel inwards keeps the whole 1 px outline inside the widget: at a width of 300 its
    // sides run at 0.5 and 299.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

QWidget* makeCalculatorPanel(std::function<void()> onClose, QWidget* parent)
{
    return new CalculatorPanel(std::move(onClose), parent);
}

} // namespace zavod
