#pragma once

#include <QString>
#include <Qt>

#include <optional>

namespace zavod {

// Where a bilingual text is aligned, in the terms a screen uses.
enum class TextAlign { start, end, left, right, center, justify };

// The direction of `text` by its first strong letter: right-to-left for Hebrew, Arabic and the
// scripts around them, left-to-right for Latin and the other left-to-right scripts, nothing for
// text without a letter of either kind (digits, punctuation, emoji, empty). Letters inside a
// directional isolate are skipped, as the bidirectional algorithm skips them.
std::optional<Qt::LayoutDirection> textDirectionOf(const QString& text);

// `align` (start when absent) made absolute against the layout's direction: start and end are
// taken from the screen, not from the text, so a Latin name in an Arabic screen still sits on
// the screen's start side. The result carries Qt::AlignAbsolute for left and right.
Qt::Alignment resolveTextAlign(std::optional<TextAlign> align, Qt::LayoutDirection layout);

} // namespace zavod
