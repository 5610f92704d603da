#pragma once

#include <QString>

namespace zavod {

// The rules every table writer applies, in this order: the name, the seats, then whether the
// name is free. Messages are looked up with `trWithFallback`, safe on the database thread.

inline constexpr int kMaxTableNameLength = 40; // UTF-16 code units
inline constexpr int kMaxTableSeats = 99;

// The trimmed name; ValidationException "tables.error.nameRequired" for a blank one and
// "tables.error.nameTooLong" past kMaxTableNameLength.
QString validateTableName(const QString& name);
// 0 to kMaxTableSeats; otherwise ValidationException "tables.error.seatsRange".
void validateSeats(int seats);
// "A table named \"<name>\" already exists.", for the ConflictException of a taken name.
QString tableNameTakenMessage(const QString& name);

} // namespace zavod
