#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace zavod {

enum class XlsxCellKind { empty, text, number, boolean, date, dateTime, formula, error };

// One cell as stored. Numbers shown through a date format are date or date-time cells; a cell
// with a formula is a formula cell whatever its cached value.
struct XlsxCell {
    int column = 0; // 0-based
    XlsxCellKind kind = XlsxCellKind::empty;
    QString text; // text, formula (without "=") and error cells
    double number = 0; // number cells; 1 or 0 for true/false cells
    QDateTime dateTime; // date and date-time cells, local time
};

struct XlsxRow {
    int number = 0; // 1-based
    std::vector<XlsxCell> cells; // ascending columns

    // The first cell of that column, or null.
    const XlsxCell* cell(int column) const;
};

struct XlsxSheet {
    QString name;
    std::vector<XlsxRow> rows; // ascending row numbers; rows without cells are absent
};

// Reads the first sheet of an xlsx workbook from its bytes: shared and inline strings, and the
// styles' number formats to tell dates from numbers. Meant for files from anywhere: each part is
// inflated piece by piece and read only up to `partLimit` uncompressed bytes, so neither a huge
// sheet nor a zip bomb is ever held whole in memory. Any thread.
class XlsxReader {
public:
    // Well above the sheet of an export of 100,000 products (about 45 MB).
    static constexpr qint64 kDefaultPartLimit = qint64(160) * 1024 * 1024;

    explicit XlsxReader(qint64 partLimit = kDefaultPartLimit);

    // None when the bytes are no zip, a part is damaged or missing, or one passes the limit (or
    // the sheet holds more than about ten times the cells of such an export).
    std::optional<XlsxSheet> readFirstSheet(const QByteArray& bytes) const;

private:
    qint64 m_partLimit;
};

} // namespace zavod
