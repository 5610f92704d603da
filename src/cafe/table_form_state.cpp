/*
 * Keeps the texts of the two table forms as typed, checks them, and converts them when they are
 * submitted. Callers run validate() first and submit() once it reports no errors; submit() parses
 * the texts again and passes the values to a TableFormTarget. Both steps share wholeNumberIn(), so
 * a number that passes the check parses to the same value on submit.
 */
#include "cafe/table_form_state.h"

#include "cafe/cafe_table_repository.h"
#include "cafe/table_rules.h"
#include "core/translations.h"

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

std::optional<int> wholeNumberIn(const QString& text, int min, int max)
{
    // At most nine digits are accepted, so toInt cannot overflow: the largest, 999999999, fits in
    // an int. Leading zeros count towards the length, so "007" is 7 but "0000000012" is refused.
    const QString trimmed = text.trimmed();
    // Digits only: "+5", " 5e1" or "0x10" are no whole numbers to a till user, whatever toInt says.
    if (trimmed.isEmpty() || trimmed.size() > 9
        || !std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return std::nullopt;
    }
    const int value = trimmed.toInt();
    if (value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<QString> numberRangeError(const QString& text, int min, int max)
{
    if (wholeNumberIn(text, min, max)) {
        return std::nullopt;
    }
    return trKey(
        u"tables.error.numberRange"_s, {{u"min"_s, QString::number(min)}, {u"max"_s, QString::number(max)}});
}

TableFormState::TableFormState(std::optional<CafeTable> table)
    : m_table(std::move(table))
{
    if (!m_table) {
        // A new table starts with 4 seats and its other texts empty.
        seats = u"4"_s;
        return;
    }
    name = m_table->name;
    area = m_table->area.value_or(QString());
    seats = QString::number(m_table->seats);
    position = QString::number(m_table->position);
}

QString TableFormState::title() const
{
    return trKey(isNew() ? u"tables.addTable"_s : u"tables.editTable"_s);
}

FieldErrors TableFormState::validate() const
{
    FieldErrors errors;
    // A name of blanks counts as missing, matching the trimmed name that submit() sends.
    errors.set(kName,
        name.trimmed().isEmpty() ? std::optional(trKey(u"tables.error.nameRequired"_s)) : std::nullopt);
    errors.set(kSeats,
        wholeNumberIn(seats, 0, kMaxTableSeats) ? std::nullopt
                                                : std::optional(trKey(u"tables.error.seatsRange"_s,
                                                    {{u"max"_s, QString::number(kMaxTableSeats)}})));
    return errors;
}

QCoro::Task<bool> TableFormState::submit(TableFormTarget& target) const
{
    const QString typedPosition = position.trimmed();
    const std::optional<int> place
        = typedPosition.isEmpty() ? std::nullopt : wholeNumberIn(typedPosition, 0, 999999999);
    // The target takes its arguments by value, so a save under way no longer reads this form,
    // though the target must outlive it. The fallback of 0 seats applies just to text that
    // validate() would have refused.
    return target.saveTable(
        m_table, name.trimmed(), area.trimmed(), wholeNumberIn(seats, 0, kMaxTableSeats).value_or(0), place);
}

QuickAddTablesState::QuickAddTablesState()
    : prefix(trKey(u"tables.defaultPrefix"_s))
    , start(u"1"_s)
    , count(u"10"_s)
    , seats(u"4"_s)
{
}

FieldErrors QuickAddTablesState::validate() const
{
    // The first number may be 0, but at least one table must be asked for.
    return FieldErrors{
        {kStart, numberRangeError(start, 0, kMaxStart)},
        {kCount, numberRangeError(count, 1, CafeTableRepository::kMaxQuickAdd)},
        {kSeats, numberRangeError(seats, 0, kMaxTableSeats)},
    };
}

QCoro::Task<std::optional<int>> QuickAddTablesState::submit(TableFormTarget& target) const
{
    // The area is trimmed while the prefix keeps its blanks, so one typed with a trailing space
    // stays that way. The zero fallbacks are for texts that fail validate().
    return target.quickAdd(prefix, wholeNumberIn(count, 1, CafeTableRepository::kMaxQuickAdd).value_or(0),
        area.trimmed(), wholeNumberIn(seats, 0, kMaxTableSeats).value_or(0),
        wholeNumberIn(start, 0, kMaxStart).value_or(0));
}

} // namespace zavod
