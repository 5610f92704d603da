/*
 * Encodes text into a grid of dark and light modules with libqrencode, then paints such a grid
 * scaled to an area. The two halves share only the QrMatrix value, so a painter needs no encoder.
 */
#include "printing/qr_matrix.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <memory>

namespace zavod {

namespace {

constexpr int kQuietZone = 4;

struct QrCodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

std::optional<QrMatrix> buildQrMatrix(const QString& text)
{
    // The encoder takes a NUL-terminated string, so text after an embedded NUL would be silently
    // dropped from the code.
    if (text.contains(QChar(0))) {
        return std::nullopt;
    }
    const QByteArray data = text.toUtf8();
    // Version 0 asks for the smallest version that holds the data; the encoder picks numeric,
    // alphanumeric or byte segments, case-sensitively.
    const std::unique_ptr<QRcode, QrCodeDeleter> code(
        QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
    // Accepts only full QR sizes: 21 for version 1, then 4 more per version, so 25 passes (4 % 4
    // is 0) and 23 does not.
    if (!code || code->width < 21 || (code->width - 21) % 4 != 0) {
        return std::nullopt;
    }
    QrMatrix matrix;
    matrix.size = code->width;
    const qsizetype count = static_cast<qsizetype>(code->width) * code->width;
    matrix.cells.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // Bit 0 of each byte is the module's colour; the other bits describe its role.
        matrix.cells.append((code->data[i] & 1) != 0);
    }
    return matrix;
}

QrMatrixPainter::QrMatrixPainter(QrMatrix matrix)
    : m_matrix(std::move(matrix))
{
}

qreal QrMatrixPainter::moduleSide(QSizeF area) const
{
    // The quiet zone counts on both sides: 21 modules in a 290 by 400 area give 290 / 29 = 10 per
    // module.
    return std::min(area.width(), area.height()) / (m_matrix.size + 2 * kQuietZone);
}

void QrMatrixPainter::paint(QPainter& painter, QSizeF area) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(QPointF(0, 0), area), Qt::white);
    const qreal side = moduleSide(area);
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    for (int r = 0; r < m_matrix.size; ++r) {
        // The column advances inside the body, by one on a light module or past a whole dark run.
        for (int c = 0; c < m_matrix.size;) {
            if (!m_matrix.dark(r, c)) {
                ++c;
                continue;
            }
            int d = c + 1;
            while (d < m_matrix.size && m_matrix.dark(r, d)) {
                ++d;
            }
            // d is one past the run. With a side of 10, columns 0 to 6 of row 0 become the
            // rectangle from (40, 40) to (110, 50).
            shape.addRect(QRectF(QPointF((c + kQuietZone) * side, (r + kQuietZone) * side),
                QPointF((d + kQuietZone) * side, (r + kQuietZone + 1) * side)));
            c = d;
        }
    }
    painter.fillPath(shape, Qt::black);
    painter.restore();
}

} // namespace zavod
