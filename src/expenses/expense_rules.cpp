/*
 * Holds the rules that an expense and a category name must meet before they are stored, with the
 * month bounds and the order of the category totals. The two cleaning functions throw at the first
 * rule broken and otherwise return a cleaned copy, so a caller must store what they return.
 * Descriptions and names are measured after trimming, so blanks around them do not count.
 */
#include "expenses/expense_rules.h"

#include "core/errors.h"
#include "core/money.h"
#include "core/translations.h"
#include "core/validators.h"

#include <QRegularExpression>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

qsizetype codePoints(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair counts once, and so does a lone surrogate: "a" followed by one emoji
        // has size 3 but counts 2.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        }
        ++count;
    }
    return count;
}

} // namespace

Expense validateExpense(const Expense& expense)
{
    if (expense.amount <= 0) {
        throw ValidationException(
            trWithFallback(u"expenses.amountMustBePositive"_s, u"Amount must be greater than zero"_s));
    }
    requireMoneyInRange(expense.amount, u"The amount"_s);
    Expense valid = expense;
    valid.description = expense.description.trimmed();
    if (valid.description.isEmpty()) {
        throw ValidationException(
            trWithFallback(u"expenses.descriptionRequired"_s, u"Description is required"_s));
    }
    if (codePoints(valid.description) > kMaxExpenseDescriptionLength) {
        throw ValidationException(
            trWithFallback(u"expenses.descriptionTooLong"_s, u"Description must be at most @max characters"_s,
                {{u"max"_s, QString::number(kMaxExpenseDescriptionLength)}}));
    }
    // Cleared first, so that a reference of blanks ends as none instead of keeping the copied
    // text.
    valid.receiptRef.reset();
    if (expense.receiptRef) {
        const QString ref = expense.receiptRef->trimmed();
        requireMaxLength(ref, kMaxCodeLength, u"receipt_ref"_s);
        if (!ref.isEmpty()) {
            valid.receiptRef = ref;
        }
    }
    return valid;
}

QString normalizeCategoryName(const QString& name)
{
    // Invisible characters would let two names that look the same sit side by side.
    static const QRegularExpression invisible(
        u"[\\x{200B}-\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}\\x{061C}\\x{FEFF}]"_s);
    // The option lets \s match Unicode spaces such as U+2003; without it two names could differ
    // only in their kind of space.
    static const QRegularExpression spaces(u"\\s+"_s, QRegularExpression::UseUnicodePropertiesOption);
    QString normalized = name;
    // Removed before the runs are collapsed: a space, U+200B and a space then give one blank
    // instead of two.
    normalized.remove(invisible);
    normalized.replace(spaces, u" "_s);
    normalized = normalized.trimmed();
    if (normalized.isEmpty()) {
        throw ValidationException(
            trWithFallback(u"expenses.categoryNameRequired"_s, u"Category name is required"_s));
    }
    if (codePoints(normalized) > kMaxExpenseCategoryNameLength) {
        throw ValidationException(trWithFallback(u"expenses.categoryNameTooLong"_s,
            u"Category name must be at most @max characters"_s,
            {{u"max"_s, QString::number(kMaxExpenseCategoryNameLength)}}));
    }
    return normalized;
}

QDateTime monthStart(const QDateTime& time)
{
    const QDate day = time.toLocalTime().date();
    return QDate(day.year(), day.month(), 1).startOfDay(Qt::LocalTime);
}

QDateTime monthEnd(const QDateTime& time)
{
    const QDate first = monthStart(time).date();
    // Stepping back from the next month's first day copes with month lengths and the year's end:
    // December 2024 goes to 1 January 2025, then to 31 December.
    return first.addMonths(1).addDays(-1).startOfDay(Qt::LocalTime);
}

bool compareAmountDesc(const ExpenseCategoryTotal& a, const ExpenseCategoryTotal& b)
{
    if (a.total != b.total) {
        return a.total > b.total;
    }
    // Equal total and name compare false both ways, as a sort requires.
    return a.name < b.name;
}

} // namespace zavod
