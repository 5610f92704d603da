#pragma once

#include <QString>

namespace zavod {

// A cell text in the form a workbook stores it: a character that XML cannot carry (a control
// character other than tab and line feed, U+FFFE, U+FFFF, a lone surrogate) as "_xHHHH_" (the
// carriage return too, which XML would read back as a line feed), and the underscore that starts a literal
// "_xHHHH_" as "_x005F_", so that reading the text back gives the original.
QString escapeXlsxText(const QString& text);

// The text a workbook's "_xHHHH_" escapes stand for (hexadecimal digits of either case).
QString unescapeXlsxText(const QString& text);

} // namespace zavod
