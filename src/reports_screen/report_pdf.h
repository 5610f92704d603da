#pragma once

#include "reports_screen/report_document.h"

#include <QByteArray>
#include <QList>

namespace zavod {

// `document` with `rows` as a PDF on A4 landscape pages: the title, subtitle and summary, then
// the table with its header row repeated on every page, the title above it from the second
// page and "page X of Y" at the right of every page. The whole document runs right to left
// when its title or a column header is in Arabic script. Needs a QGuiApplication; UI thread.
QByteArray buildReportPdf(const ReportDocument& document, const QList<ReportRow>& rows);

} // namespace zavod
