#pragma once

#include <QFont>
#include <QStringList>

#include <optional>

namespace zavod {

// The font of the first of `files` that exists, can be read and holds a font, or nothing.
std::optional<QFont> loadFirstFontFile(const QStringList& files);

// The font label sheets draw Arabic and other text beyond Latin-1 in: the first usable file of
// `labelFontFiles`. Looked for by the first call only; later calls give the same outcome, nothing
// too when no file could be used. Needs a QGuiApplication; UI thread.
std::optional<QFont> loadLabelFonts();

} // namespace zavod
