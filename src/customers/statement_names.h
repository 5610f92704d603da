#pragma once

#include <QDateTime>
#include <QString>

namespace zavod {

struct CustomerTransaction;

// The name as a safe part of a file or job name: trimmed, then every character other than ASCII
// letters and digits, blanks, "_" and "-" dropped (letters of other scripts too), then each run of
// white space made one "_"; "customer" when nothing is left.
QString safeFileNamePart(const QString& name);
// "statement_<name part>_<yyyyMMdd of `made`>.pdf".
QString statementFileName(const QString& customerName, const QDateTime& made);
// "Statement-<name part>".
QString statementJobName(const QString& customerName);
// The entry's trimmed notes when not blank; else "—" without a reference type; else the type and
// the reference id, or the type alone.
QString statementReferenceText(const CustomerTransaction& entry);

} // namespace zavod
