/*
 * Finds the fonts for PDF documents and picks one for each text. Statements get a single QFont
 * that lists the families found, kept in a static after the first search; labels get the font of
 * the first usable file, remembered by a `PdfFontLookup`. `PdfFonts::font` chooses between the
 * Latin and the wide face, and both it and `loadFirstFontFile` pass their result through
 * `outlined`.
 */
#include "printing/pdf_fonts.h"

#include "platform/label_font_files.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QList>

#include <algorithm>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

struct FamilySource {
    QString family;
    QStringList files;
};

const QString kNotoFolder = u"/usr/share/fonts/truetype/noto/"_s;

// Takes whole code points, not UTF-16 units. The last range stops at U+FEFC, so the byte order
// mark U+FEFF does not count as Arabic.
bool isArabicLetter(char32_t c)
{
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF)
        || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
}

bool hasBeyondLatin1(const QString& text)
{
    // Single UTF-16 units are enough here: both halves of a surrogate pair are above 0xFF, so
    // characters beyond U+FFFF count too.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

QFont outlined(QFont font)
{
    // Outlines only: a bitmap face would be drawn as pictures instead of embedded text.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferAntialias));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The family as the font database knows it after the files are loaded, or nothing.
std::optional<QString> ensureFamily(const FamilySource& source)
{
    // A family the system already has is used without touching the files.
    if (QFontDatabase::hasFamily(source.family)) {
        return source.family;
    }
    std::optional<QString> loaded;
    // The loop goes through every file instead of stopping at the first, since each one adds
    // another weight or slant to the family. Missing files are skipped, so a family with only its
    // regular file still counts as found.
    for (const QString& file : source.files) {
        const QString path = kNotoFolder + file;
        if (!QFile::exists(path)) {
            continue;
        }
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // A font that could not be added has the id -1.
        if (id >= 0 && !families.isEmpty()) {
            loaded = families.first();
        }
    }
    return loaded;
}

PdfFonts findPdfFonts()
{
    const FamilySource sources[] = {
        {u"Noto Sans"_s,
            {u"NotoSans-Regular.ttf"_s, u"NotoSans-Bold.ttf"_s, u"NotoSans-Italic.ttf"_s,
                u"NotoSans-BoldItalic.ttf"_s}},
        {u"Noto Sans Arabic"_s, {u"NotoSansArabic-Regular.ttf"_s, u"NotoSansArabic-Bold.ttf"_s}},
    };
    QStringList families;
    // The order of `sources` becomes the fallback order: Noto Sans is asked for a letter first,
    // Noto Sans Arabic after it.
    for (const FamilySource& source : sources) {
        if (const std::optional<QString> family = ensureFamily(source)) {
            families.append(*family);
        } else {
            qWarning().noquote() << u"PDF fonts: the family \""_s + source.family + u"\" was not found"_s;
        }
    }
    if (families.isEmpty()) {
        return PdfFonts();
    }
    QFont face;
    face.setFamilies(families);
    return PdfFonts(face);
}

} // namespace

bool hasArabicLetter(const QString& text)
{
    // Surrogate pairs are joined into code points first, as `isArabicLetter` expects.
    const QList<uint> points = text.toUcs4();
    return std::any_of(points.begin(), points.end(), [](uint c) { return isArabicLetter(c); });
}

PdfFonts::PdfFonts(const QFont& latin, std::optional<QFont> wide)
    : m_latin(latin)
    , m_wide(std::move(wide))
{
}

QFont PdfFonts::font(const QString& text, qreal points, bool bold, bool italic) const
{
    // Without a wide face the text is not examined at all.
    const bool wide = m_wide && (hasArabicLetter(text) || hasBeyondLatin1(text));
    // A copy is changed, so the stored faces keep their own size and weight for the next text.
    QFont f = wide ? *m_wide : m_latin;
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return outlined(f);
}

Qt::LayoutDirection PdfFonts::direction(const QString& text)
{
    return hasArabicLetter(text) ? Qt::RightToLeft : Qt::LeftToRight;
}

PdfFonts loadPdfFonts()
{
    // The static is initialised by the first call, so an outcome without any family is kept for
    // the run as well.
    static const PdfFonts fonts = findPdfFonts();
    return fonts;
}

std::optional<QFont> loadFirstFontFile(const QStringList& files)
{
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty()) {
            continue;
        }
        return outlined(QFont(families.first()));
    }
    return std::nullopt;
}

PdfFontLookup::PdfFontLookup(std::function<QStringList()> files)
    : m_files(std::move(files))
{
}

std::optional<QFont> PdfFontLookup::font()
{
    if (!m_tried) {
        // Set apart from `m_font`, because an empty `m_font` alone could not tell "not looked for
        // yet" from "nothing usable found".
        m_tried = true;
        m_font = loadFirstFontFile(m_files());
    }
    return m_font;
}

std::optional<QFont> loadLabelFonts()
{
    static PdfFontLookup lookup(&labelFontFiles);
    return lookup.font();
}

} // namespace zavod
