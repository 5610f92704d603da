#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace zavod {

// Writes a one-sheet xlsx workbook (inline strings, a bold style) and hands back its bytes. Rows
// are compressed as they are written, so only the packed workbook is held; write them top to
// bottom, after the column widths. A write out of order, a number that is not finite or a
// packing failure makes `finish` give none. Any thread.
class XlsxWriter {
public:
    explicit XlsxWriter(const QString& sheetName);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Widths in characters; set them before the rows.
    void setColumnWidth(int column, double width);
    // Rows and columns are 0-based. An empty text leaves the cell empty.
    void writeText(int row, int column, const QString& text, bool bold = false);
    void writeNumber(int row, int column, double value);

    // Closes the workbook; its bytes, or none when any step failed.
    std::optional<QByteArray> finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace zavod
