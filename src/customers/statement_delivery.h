#pragma once

#include "core/atomic_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zavod {

struct Customer;

// Where a finished statement goes, through the registered `DialogService`. A cancelled dialog
// ends quietly; a failure throws (an AppException for a file that cannot be written), and the
// caller's guard reports it.

// Asks for a file (suggesting `statementFileName` of `made`), then writes the bytes there through
// a temporary file that replaces the target only once complete, then says where it went.
QCoro::Task<> saveCustomerStatement(QByteArray pdf, Customer customer, QDateTime made);
// Hands the bytes to the print dialog as "Statement-<name part>"; says so when it printed.
QCoro::Task<> printCustomerStatement(QByteArray pdf, Customer customer);

} // namespace zavod
