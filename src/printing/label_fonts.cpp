/*
 * Tries candidate font files in order, registering each readable one with Qt until one yields a
 * family, and keeps that outcome for the life of the process.
 */
#include "printing/label_fonts.h"

#include "platform/label_font_files.h"

#include <QFile>
#include <QFontDatabase>

namespace zavod {

std::optional<QFont> loadFirstFontFile(const QStringList& files)
{
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // Qt answers -1 for data it cannot use as a font; such a file is passed over like an
        // unreadable one.
        if (id < 0 || families.isEmpty()) {
            continue;
        }
        QFont font(families.first());
        // Outlines only, so that the PDF embeds the text instead of drawing pictures of it.
        font.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferAntialias));
        // Hinting would bend the outlines towards a pixel grid, which a scalable page does not
        // have.
        font.setHintingPreference(QFont::PreferNoHinting);
        return font;
    }
    return std::nullopt;
}

std::optional<QFont> loadLabelFonts()
{
    static const std::optional<QFont> font = loadFirstFontFile(labelFontFiles());
    return font;
}

} // namespace zavod
