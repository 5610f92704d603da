/*
 * Lays out the logo row once and then redraws it from a single path. The two buttons do nothing
 * but call the functions handed in; the shown path changes only when the owner calls setPath(),
 * which reads the file afresh each time. setPath() sorts the path into none, missing, unreadable
 * or readable, and sets thumbnail, text, colour, note and clear button to match.
 */
#include "settings/ui/logo_picker.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kThumbnail = 56;

QPixmap glyphPicture(IconGlyph glyph)
{
    return glyphIcon(glyph, activeTheme().scheme.onSurfaceVariant).pixmap(28, 28);
}

} // namespace

LogoPicker::LogoPicker(std::function<void()> browse, std::function<void()> clear, QWidget* parent)
    : QWidget(parent)
{
    const AppTheme& theme = activeTheme();
    m_thumbnail = new QLabel;
    m_thumbnail->setObjectName(u"logoThumbnail"_s);
    m_thumbnail->setFixedSize(kThumbnail, kThumbnail);
    m_thumbnail->setAlignment(Qt::AlignCenter);
    m_thumbnail->setStyleSheet(
        u"QLabel { background-color: %1; border: 1px solid %2; border-radius: 8px; }"_s.arg(
            cssColor(theme.scheme.surfaceContainerHigh), cssColor(theme.scheme.outlineVariant)));

    m_path = new QLabel;
    m_path->setObjectName(u"logoPath"_s);
    m_path->setWordWrap(true);
    m_path->setFont(theme.font(13));
    // Room for two lines plus 2 px, so a long wrapped path cannot stretch the row.
    m_path->setMaximumHeight(QFontMetrics(theme.font(13)).lineSpacing() * 2 + 2);
    m_notFound = new QLabel(trKey(u"settings.logo.notFound"_s));
    m_notFound->setFont(theme.font(12));
    m_notFound->setStyleSheet(u"QLabel { color: %1; }"_s.arg(cssColor(theme.scheme.error)));

    auto* browseButton = new AppButton(trKey(u"settings.logo.browse"_s), AppButtonVariant::secondary);
    browseButton->setObjectName(u"logoBrowse"_s);
    browseButton->setGlyph(IconGlyph::image);
    browseButton->setOnPressed(std::move(browse));
    m_clear = new AppButton(trKey(u"settings.logo.clear"_s), AppButtonVariant::text);
    m_clear->setObjectName(u"logoClear"_s);
    m_clear->setOnPressed(std::move(clear));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_path);
    texts->addWidget(m_notFound);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(browseButton);
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    texts->addLayout(buttons);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(m_thumbnail, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    // Comes last because setPath() touches the labels and the clear button made above; the empty
    // path gives the "none" state.
    setPath({});
}

void LogoPicker::setPath(const QString& path)
{
    const QString trimmed = path.trimmed();
    // isFile() is false for a folder, so a folder's path counts as missing.
    const bool exists = !trimmed.isEmpty() && QFileInfo(trimmed).isFile();
    if (exists) {
        QImageReader reader(trimmed);
        // Applies the orientation stored in the file; without it some photos would lie on their
        // side.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        // The file is there but does not decode: the warning glyph shows, while the path keeps its
        // normal colour and the note stays hidden.
        if (image.isNull()) {
            m_thumbnail->setPixmap(glyphPicture(IconGlyph::warning));
        } else {
            // Scaled in device pixels to stay sharp: at ratio 2 the target is 112 px, and the
            // ratio set on the pixmap brings it back to 56. Expanding fills the square, so a 200 x
            // 100 image becomes 224 x 112 and its sides are cut off.
            const qreal ratio = devicePixelRatioF();
            QPixmap picture = QPixmap::fromImage(image.scaled(QSize(kThumbnail, kThumbnail) * ratio,
                Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
            picture.setDevicePixelRatio(ratio);
            m_thumbnail->setPixmap(picture);
        }
    } else {
        m_thumbnail->setPixmap(glyphPicture(IconGlyph::image));
    }
    const AppTheme& theme = activeTheme();
    const bool missing = !trimmed.isEmpty() && !exists;
    m_path->setText(trimmed.isEmpty() ? trKey(u"settings.logo.none"_s) : trimmed);
    // A path reads left to right but starts at the leading edge, also in Arabic.
    m_path->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter
        | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    m_path->setStyleSheet(u"QLabel { color: %1; }"_s.arg(
        cssColor(missing ? theme.scheme.error
                         : (trimmed.isEmpty() ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface))));
    m_notFound->setVisible(missing);
    // Tests the untrimmed path, so a value of spaces alone, shown as no image, can still be
    // cleared.
    m_clear->setVisible(!path.isEmpty());
}

} // namespace zavod
