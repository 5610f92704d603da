#include "core/xlsx_writer.h"

#include <QDebug>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace zavod {

using namespace Qt::StringLiterals;

struct XlsxWriter::State {
    QTemporaryDir folder;
    QString path;
    QByteArray tmpdir;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* bold = nullptr;
    bool failed = false;

    void check(lxw_error error)
    {
        if (error != LXW_NO_ERROR) {
            qWarning().noquote() << u"XlsxWriter: "_s + QString::fromUtf8(lxw_strerror(error));
            failed = true;
        }
    }
};

XlsxWriter::XlsxWriter(const QString& sheetName)
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    if (!s.folder.isValid()) {
        s.failed = true;
        return;
    }
    s.path = s.folder.filePath(u"workbook.xlsx"_s);
    s.tmpdir = QFile::encodeName(s.folder.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = s.tmpdir.data();
    s.workbook = workbook_new_opt(QFile::encodeName(s.path).constData(), &options);
    if (!s.workbook) {
        s.failed = true;
        return;
    }
    s.sheet = workbook_add_worksheet(s.workbook, sheetName.toUtf8().constData());
    s.bold = workbook_add_format(s.workbook);
    if (!s.sheet || !s.bold) {
        s.failed = true;
        return;
    }
    format_set_bold(s.bold);
}

XlsxWriter::~XlsxWriter()
{
    if (m_state->workbook) {
        workbook_close(m_state->workbook);
    }
}

void XlsxWriter::setColumnWidth(int column, double width)
{
    if (!m_state->failed) {
        m_state->check(worksheet_set_column(m_state->sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr));
    }
}

void XlsxWriter::writeText(int row, int column, const QString& text, bool bold)
{
    if (!m_state->failed && !text.isEmpty()) {
        m_state->check(worksheet_write_string(m_state->sheet, lxw_row_t(row), lxw_col_t(column),
            text.toUtf8().constData(), bold ? m_state->bold : nullptr));
    }
}

void XlsxWriter::writeNumber(int row, int column, double value)
{
    if (!m_state->failed) {
        m_state->check(worksheet_write_number(m_state->sheet, lxw_row_t(row), lxw_col_t(column), value, nullptr));
    }
}

std::optional<QByteArray> XlsxWriter::finish()
{
    State& s = *m_state;
    if (!s.workbook) {
        return std::nullopt;
    }
    const lxw_error closed = workbook_close(s.workbook);
    s.workbook = nullptr;
    s.check(closed);
    if (s.failed) {
        return std::nullopt;
    }
    QFile file(s.path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace zavod
