/*
 * Checks a table's name and seats, throwing a ValidationException with a translated message on the
 * first broken rule, and words the message for a name already taken.
 */
#include "cafe/table_rules.h"

#include "core/errors.h"
#include "core/translations.h"

namespace zavod {

using namespace Qt::StringLiterals;

QString validateTableName(const QString& name)
{
    QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        throw ValidationException(trWithFallback(u"tables.error.nameRequired"_s, u"Enter a table name."_s));
    }
    // Measured after trimming: 40 units pass and 41 are refused. The fallback text spells out the
    // limit, so it must change together with kMaxTableNameLength.
    if (trimmed.size() > kMaxTableNameLength) {
        throw ValidationException(
            trWithFallback(u"tables.error.nameTooLong"_s, u"A table name has at most 40 characters."_s));
    }
    return trimmed;
}

void validateSeats(int seats)
{
    // Zero seats is allowed.
    if (seats < 0 || seats > kMaxTableSeats) {
        throw ValidationException(trWithFallback(u"tables.error.seatsRange"_s,
            u"Seats must be between 0 and @max."_s, {{u"max"_s, QString::number(kMaxTableSeats)}}));
    }
}

QString tableNameTakenMessage(const QString& name)
{
    return trWithFallback(
        u"tables.error.nameTaken"_s, u"A table named \"@name\" already exists."_s, {{u"name"_s, name}});
}

} // namespace zavod
