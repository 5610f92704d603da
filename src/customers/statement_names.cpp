/*
 * Builds the texts that name a statement's file and print job and describe an entry's reference.
 * Both names pass through the same filter, so a customer's name looks alike in each.
 */
#include "customers/statement_names.h"

#include "core/formatting.h"
#include "customer_accounts/customer_transaction.h"

#include <QRegularExpression>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

bool keptInFileName(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u' '
        || u == u'_' || u == u'-';
}

} // namespace

QString safeFileNamePart(const QString& name)
{
    const QString trimmed = name.trimmed();
    QString kept;
    kept.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        if (keptInFileName(c)) {
            kept.append(c);
        }
    }
    static const QRegularExpression blanks(u"\\s+"_s);
    // Runs after the filter, because dropping a character can leave blanks side by side: "Ann &
    // Co" becomes "Ann  Co" with two blanks, then "Ann_Co".
    kept.replace(blanks, u"_"_s);
    return kept.isEmpty() ? u"customer"_s : kept;
}

QString statementFileName(const QString& customerName, const QDateTime& made)
{
    return u"statement_"_s + safeFileNamePart(customerName) + u'_' + formatDateCompact(made) + u".pdf"_s;
}

QString statementJobName(const QString& customerName)
{
    return u"Statement-"_s + safeFileNamePart(customerName);
}

QString statementReferenceText(const CustomerTransaction& entry)
{
    // Absent notes and notes of blanks alone are treated alike, and both fall through to the
    // reference.
    QString notes = entry.notes.value_or(QString()).trimmed();
    if (!notes.isEmpty()) {
        return notes;
    }
    if (!entry.referenceType) {
        return u"\u2014"_s;
    }
    if (!entry.referenceId) {
        return *entry.referenceType;
    }
    return *entry.referenceType + u' ' + *entry.referenceId;
}

} // namespace zavod
