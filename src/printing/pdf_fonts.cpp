#include "printing/pdf_fonts.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

struct FamilySource {
    QString family;
    QStringList files;
};

const QString kNotoFolder = u"/usr/share/fonts/truetype/noto/"_s;

// The family as the font database knows it after the files are loaded, or nothing.
std::optional<QString> ensureFamily(const FamilySource& source)
{
    if (QFontDatabase::hasFamily(source.family)) {
        return source.family;
    }
    std::optional<QString> loaded;
    for (const QString& file : source.files) {
        const QString path = kNotoFolder + file;
        if (!QFile::exists(path)) {
            continue;
        }
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id >= 0 && !families.isEmpty()) {
            loaded = families.first();
        }
    }
    return loaded;
}

std::optional<PdfFonts> findPdfFonts()
{
    const FamilySource sources[] = {
        {u"Noto Sans"_s,
            {u"NotoSans-Regular.ttf"_s, u"NotoSans-Bold.ttf"_s, u"NotoSans-Italic.ttf"_s,
                u"NotoSans-BoldItalic.ttf"_s}},
        {u"Noto Sans Arabic"_s, {u"NotoSansArabic-Regular.ttf"_s, u"NotoSansArabic-Bold.ttf"_s}},
    };
    PdfFonts fonts;
    for (const FamilySource& source : sources) {
        if (const std::optional<QString> family = ensureFamily(source)) {
            fonts.families.append(*family);
        } else {
            qWarning().noquote() << u"PDF fonts: the family \""_s + source.family + u"\" was not found"_s;
        }
    }
    if (fonts.families.isEmpty()) {
        return std::nullopt;
    }
    return fonts;
}

} // namespace

QFont PdfFonts::font(qreal points, bool bold, bool italic) const
{
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    // Outlines only: a bitmap face would be drawn as pictures instead of embedded text.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferAntialias));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

std::optional<PdfFonts> loadPdfFonts()
{
    static const std::optional<PdfFonts> fonts = findPdfFonts();
    return fonts;
}

} // namespace zavod
