#pragma once

#include <QString>

namespace zavod {

// Folds the spellings that Arabic writers use interchangeably, so that a search typed with a bare
// alef finds "أحمد" and two category names that differ only in alef forms, harakat or tatweel
// count as one: hamza and madda alefs and the wasla become "ا", "ى" becomes "ي", "ة" becomes
// "ه", and tatweel and the eight harakat marks are removed. Other text is left as it is.
QString foldArabic(const QString& text);

// The same folding as an SQL expression around `column` (a name written in code, never data):
// nested replace() calls, the first pair innermost, made of constants only.
QString foldArabicSql(const QString& column);

} // namespace zavod
