/*
 * Folds Arabic spellings in a text or in an SQL expression from one shared table of pairs, so a
 * folded search term and a folded column can be compared.
 */
#include "expenses/arabic_folding.h"

#include <array>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Applied in this order; an empty replacement removes the character.
constexpr std::array<std::pair<char16_t, const char16_t*>, 15> kFolds{{
    {u'\u0623', u"\u0627"},
    {u'\u0625', u"\u0627"},
    {u'\u0622', u"\u0627"},
    {u'\u0671', u"\u0627"},
    {u'\u0649', u"\u064A"},
    {u'\u0629', u"\u0647"},
    {u'\u0640', u""},
    {u'\u064B', u""},
    {u'\u064C', u""},
    {u'\u064D', u""},
    {u'\u064E', u""},
    {u'\u064F', u""},
    {u'\u0650', u""},
    {u'\u0651', u""},
    {u'\u0652', u""},
}};

} // namespace

QString foldArabic(const QString& text)
{
    QString folded = text;
    // No replacement is itself a character to be folded, so folding a text again changes nothing.
    for (const auto& [from, to] : kFolds) {
        folded.replace(QChar(from), QString::fromUtf16(to));
    }
    return folded;
}

QString foldArabicSql(const QString& column)
{
    QString expression = column;
    // Each pass wraps the expression so far: "name" becomes replace(name, ...), then
    // replace(replace(name, ...), ...), with one level for each pair.
    for (const auto& [from, to] : kFolds) {
        expression = u"replace("_s + expression + u", '"_s + QChar(from) + u"', '"_s + QString::fromUtf16(to)
            + u"')"_s;
    }
    return expression;
}

} // namespace zavod
