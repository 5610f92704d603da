#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace zavod {

// Writes a one-sheet xlsx workbook through a temporary file and hands back its bytes. Rows are
// streamed to disk as they are written, so a large sheet needs little memory; write them top to
// bottom. Every write after a failure does nothing, and `finish` then gives none. Any thread.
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
