#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace zavod {

// The modules of a QR code: `size` per side (21 + 4 × (version − 1)), row-major, true for dark.
struct QrMatrix {
    int size = 0;
    QList<bool> cells;

    bool dark(int row, int column) const { return cells.at(static_cast<qsizetype>(row) * size + column); }
    bool operator==(const QrMatrix&) const = default;
};

// The text as UTF-8 at error correction level M in the smallest version that holds it; nothing
// when it cannot be encoded (too long, say).
std::optional<QrMatrix> buildQrMatrix(const QString& text);

// Paints a matrix as black squares on white, with a quiet zone of four modules on every side.
class QrMatrixPainter {
public:
    explicit QrMatrixPainter(QrMatrix matrix);

    const QrMatrix& matrix() const { return m_matrix; }
    // The side of one module in an area: its shorter side over (size + 8).
    qreal moduleSide(QSizeF area) const;
    // Fills the area white from the painter's origin, then each run of dark modules of a row as
    // one rectangle, all as one shape without anti-aliasing, so no seams show between modules.
    void paint(QPainter& painter, QSizeF area) const;

private:
    QrMatrix m_matrix;
};

} // namespace zavod
