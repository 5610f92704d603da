#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>
#include <optional>

namespace zavod {

// True when the text holds a letter of the Arabic blocks (the base block, its supplement and
// extension A, and both presentation-form blocks).
bool hasArabicLetter(const QString& text);

// The faces one PDF document is written in, and the rule that gives each text its face: text
// within Latin-1 takes the Latin face; text with an Arabic letter or anything beyond Latin-1 takes
// the wide face when the document has one, else the Latin face, whose fallbacks find its letters.
// Every face is drawn as outlines, unhinted, so that the PDF embeds the text as text.
class PdfFonts {
public:
    PdfFonts() = default; // the system's default face for every text
    explicit PdfFonts(const QFont& latin, std::optional<QFont> wide = std::nullopt);

    // The face of `text` at `points`.
    QFont font(const QString& text, qreal points, bool bold = false, bool italic = false) const;
    // Right to left for a text that holds an Arabic letter, else left to right: the direction of
    // a text that runs by its own letters rather than with its page.
    static Qt::LayoutDirection direction(const QString& text);

private:
    QFont m_latin;
    std::optional<QFont> m_wide;
};

// The faces statements are written in: Noto Sans with Noto Sans Arabic behind it in one face, so
// that each letter is drawn by the first of the two that has it; both are embedded as subsets.
// The families are found among the fonts the system knows or, where one is missing, loaded from
// the files of the Noto package; without either, the system's default face. Looked for once per
// run. Needs a QGuiApplication; UI thread.
PdfFonts loadPdfFonts();

// The font of the first of `files` that exists, can be read and holds a font, or nothing.
std::optional<QFont> loadFirstFontFile(const QStringList& files);

// The font of the first usable file of a list that is asked for once: the first `font` call asks
// `files` for the list and loads from it; every later call gives that outcome again, nothing too
// when no file could be used, without asking or reading anything. Needs a QGuiApplication; UI
// thread.
class PdfFontLookup {
public:
    explicit PdfFontLookup(std::function<QStringList()> files);
    std::optional<QFont> font();

private:
    std::function<QStringList()> m_files;
    bool m_tried = false;
    std::optional<QFont> m_font;
};

// The wide face of label sheets, for Arabic and other text beyond Latin-1: the first usable file
// of `labelFontFiles`. Looked for by the first call only; later calls give the same outcome,
// nothing too when no file could be used. Needs a QGuiApplication; UI thread.
std::optional<QFont> loadLabelFonts();

} // namespace zavod
