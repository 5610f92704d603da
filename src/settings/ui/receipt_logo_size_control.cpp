/*
 * Lets the user pick the receipt logo size and shows the result to scale. Slider and chips write
 * to the controller; a change in one of its four watched receipt fields then runs render(), which
 * sets the slider, chips, labels, preview and note from the controller's values. The widgets thus
 * hold no size of their own, and a change made elsewhere shows up here too. The preview keeps the
 * decoded picture between calls and works out its geometry from printer dots.
 */
#include "settings/ui/receipt_logo_size_control.h"

#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/filter_chip.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "printing/printer_config.h"
#include "settings/settings_controller.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kStripPadding = 10;
// Bar lengths as shares of the strip width.
const QList<double> kTextBars{0.62, 0.80, 0.50, 1.00};
constexpr int kBarHeight = 6;
constexpr int kBarGap = 6;

QString sizeText(int size)
{
    return QString::number(size) + u" \u00D7 "_s + QString::number(size);
}

} // namespace

ReceiptLogoPreview::ReceiptLogoPreview(QWidget* parent)
    : QWidget(parent)
{
    // Holds the widget at exactly sizeHint(); stretched by a layout, the strip would no longer be
    // to scale.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Hides QWidget::show(), so making this widget visible through its own type takes
// setVisible(true).
void ReceiptLogoPreview::show(int paperWidthMm, int logoSize, const QString& logoPath, bool showLogo)
{
    const QString path = logoPath.trimmed();
    if (path != m_path) {
        m_path = path;
        // Dropped before the file is tried, so a missing or unreadable file leaves hasPicture()
        // false instead of showing the previous logo.
        m_picture = QImage();
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            QImageReader reader(path);
            reader.setAutoTransform(true);
            m_picture = reader.read();
        }
    }
    m_paperWidth = paperWidthMm;
    m_logoSize = logoSize;
    m_showLogo = showLogo;
    // sizeHint() depends on paper and logo size, so the layout must ask again; update() also
    // covers changes that leave the size alone, such as a new picture.
    updateGeometry();
    update();
}

int ReceiptLogoPreview::printableDots() const
{
    return paperGeometry(m_paperWidth).printableDots;
}

int ReceiptLogoPreview::stripWidth() const
{
    return static_cast<int>(std::lround(printableDots() * kPixelsPerDot));
}

int ReceiptLogoPreview::logoBoxSide() const
{
    // The logo is capped at the printable width before scaling: 200 dots become 83.3 and round to
    // 83 px.
    return static_cast<int>(std::lround(qMin(m_logoSize, printableDots()) * kPixelsPerDot));
}

QSize ReceiptLogoPreview::sizeHint() const
{
    // Each bar counts with the gap below it, 4 x 12 = 48 px. A logo of 200 dots on 80 mm paper
    // thus gives 240 px by 20 + 83 + 10 + 48 = 161 px.
    const int bars = int(kTextBars.size()) * (kBarHeight + kBarGap);
    return {stripWidth(), 2 * kStripPadding + logoBoxSide() + 10 + bars};
}

void ReceiptLogoPreview::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(stripOpacity());
    // The half-pixel inset puts the 1 px outline on whole pixels; on the edge itself antialiasing
    // would smear it over two.
    const QRectF paper(0.5, 0.5, width() - 1.0, height() - 1.0);
    // Receipt paper is white in either theme.
    painter.setPen(QPen(theme.scheme.outlineVariant, 1.0));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(paper, 4, 4);

    const int side = logoBoxSide();
    const QRectF box((width() - side) / 2.0, kStripPadding, side, side);
    if (!m_picture.isNull()) {
        // Fits the whole picture into the box, enlarging small ones: 300 x 150 in a box of 83 px
        // becomes 83 x 41.5, centred.
        const QSizeF fitted = QSizeF(m_picture.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - fitted.width() / 2.0, box.center().y() - fitted.height() / 2.0,
            fitted.width(), fitted.height());
        painter.drawImage(target, m_picture);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xE3, 0xE3, 0xE3));
        painter.drawRect(box);
        // The 24 px cap applies to boxes of 40 px and more; a smaller box gets a glyph of 60% of
        // its side.
        const qreal glyph = qMin(24.0, side * 0.6);
        paintGlyph(painter, QRectF(box.center().x() - glyph / 2, box.center().y() - glyph / 2, glyph, glyph),
            IconGlyph::image, QColor(0x8A, 0x8A, 0x8A));
    }
    // The bars stand for text lines across the whole printable width.
    const qreal stripLeft = 0;
    qreal y = box.bottom() + 10;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xC8, 0xC8, 0xC8));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (const double share : kTextBars) {
        const qreal w = stripWidth() * share;
        // Right-to-left bars end at the right edge: on a 240 px strip the 0.50 bar is 120 px wide
        // and starts at x = 120 instead of 0.
        const qreal x = rtl ? stripLeft + stripWidth() - w : stripLeft;
        painter.drawRoundedRect(QRectF(x, y, w, kBarHeight), 2, 2);
        y += kBarHeight + kBarGap;
    }
}

ReceiptLogoSizeControl::ReceiptLogoSizeControl(SettingsController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    const AppTheme& theme = activeTheme();
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(u"logoSizeSlider"_s);
    // Positions count tens of dots, so the slider cannot stop between two allowed sizes.
    m_slider->setRange(10, 20);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(1);
    m_sliderValue = new QLabel;
    m_sliderValue->setFont(theme.font(12));
    setStyleRole(m_sliderValue, u"muted"_s);
    m_value = new QLabel;
    m_value->setObjectName(u"logoSizeValue"_s);
    m_value->setFont(theme.font(13, QFont::Bold));
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        // Skips the write when the controller already holds this size.
        if (position * 10 != m_controller.receiptLogoSize.value()) {
            m_controller.setReceiptLogoSize(position * 10.0);
        }
    });

    auto* sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(12);
    sliderRow->addWidget(m_slider, 1);
    sliderRow->addWidget(m_sliderValue);
    sliderRow->addWidget(m_value);

    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    const QList<std::pair<QString, int>> presets{{u"settings.receipt.logoSize.small"_s, 100},
        {u"settings.receipt.logoSize.medium"_s, 150}, {u"settings.receipt.logoSize.large"_s, 200}};
    for (const auto& [key, size] : presets) {
        auto* chip = new FilterChip(trKey(key) + u" \u00B7 "_s + sizeText(size));
        chip->setObjectName(u"logoSize"_s + QString::number(size));
        connect(chip, &QAbstractButton::clicked, this, [this, size = size] {
            m_controller.setReceiptLogoSize(size);
            // A click toggles a checkable button by itself, even when its size is already chosen
            // and no field changes; render() puts the checks right again.
            render();
        });
        m_chips.append(chip);
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);

    m_caption = new QLabel;
    m_caption->setFont(theme.font(12, QFont::Medium));
    setStyleRole(m_caption, u"muted"_s);
    m_preview = new ReceiptLogoPreview;
    m_preview->setObjectName(u"logoPreview"_s);
    m_note = new QLabel;
    m_note->setObjectName(u"logoPreviewNote"_s);
    m_note->setWordWrap(true);
    m_note->setFont(theme.font(12));
    setStyleRole(m_note, u"muted"_s);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addLayout(sliderRow);
    column->addLayout(chipRow);
    column->addWidget(m_caption);
    column->addWidget(m_preview, 0, Qt::AlignLeading);
    column->addWidget(m_note);

    // A QPropertyNotifier unsubscribes when destroyed, so keeping them as a member ends the
    // callbacks with the control. The first render() follows once the widgets it touches exist.
    m_watches = onAnyChange({&controller.receiptLogoSize, &controller.receiptShowLogo, &controller.paperWidth,
                                &controller.receiptLogoPath},
        [this] { render(); });
    render();
}

void ReceiptLogoSizeControl::render()
{
    const int size = m_controller.receiptLogoSize.value();
    const bool showLogo = m_controller.receiptShowLogo.value();
    const int paper = m_controller.paperWidth.value() == u"58"_s ? 58 : 80;
    {
        // Moving the slider from code would otherwise emit valueChanged and write back to the
        // controller in the middle of a render.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(size / 10);
    }
    m_slider->setEnabled(showLogo);
    m_sliderValue->setText(sizeText(size));
    // Counts 8 dots to the millimetre: 150 / 8 = 18.75, shown as 19.
    m_value->setText(trKey(u"settings.receipt.logoSize.value"_s,
        {{u"size"_s, QString::number(size)}, {u"mm"_s, QString::number(std::lround(size / 8.0))}}));
    m_value->setEnabled(showLogo);
    const AppTheme& theme = activeTheme();
    // A style sheet colour without a state selector also holds for a disabled label, so the
    // dimming has to be written into the colour.
    m_value->setStyleSheet(u"QLabel { color: %1; }"_s.arg(
        cssColor(showLogo ? theme.scheme.onSurface : withOpacity(theme.scheme.onSurface, 0.38))));
    // Must match the constructor's presets in value and order, as chip i is compared with entry i.
    // A size between them, such as 130, leaves the chips unchecked.
    const QList<int> sizes{100, 150, 200};
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setChecked(size == sizes[i]);
        m_chips[i]->setEnabled(showLogo);
    }
    m_caption->setText(trKey(u"settings.receipt.logoSize.preview"_s, {{u"width"_s, QString::number(paper)}}));
    // Has to run before hasPicture() is asked below, since this call loads the picture.
    m_preview->show(paper, size, m_controller.receiptLogoPath.value(), showLogo);
    QString note;
    // A switched-off logo takes precedence over a missing one. A file that exists but does not
    // decode gets no note, just the placeholder in the preview.
    if (!showLogo) {
        note = trKey(u"settings.receipt.logoSize.logoOff"_s);
    } else if (!m_preview->hasPicture()) {
        const QString path = m_controller.receiptLogoPath.value().trimmed();
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            note = trKey(u"settings.receipt.logoSize.noLogo"_s);
        }
    }
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

} // namespace zavod
