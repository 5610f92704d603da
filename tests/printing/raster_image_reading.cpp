/*
 * Reads printed pictures back for the tests. rasterCommands finds the raster commands in a job's
 * bytes and rebuilds their pictures, and decodeWithZbar hands a picture to the zbarimg program,
 * which must be installed, and returns its text. Together they show that a code in a job can
 * really be scanned.
 */
#include "raster_image_reading.h"

#include <QDir>
#include <QPainter>
#include <QProcess>

namespace zavod::test {

using namespace Qt::StringLiterals;

QList<RasterCommand> rasterCommands(const QByteArray& job, bool withPictures)
{
    QList<RasterCommand> out;
    // The length is given because the last byte is zero and would otherwise end the string early.
    const QByteArray head("\x1d\x76\x30\x00", 4);
    for (qsizetype at = job.indexOf(head); at >= 0 && at + 8 <= job.size(); at = job.indexOf(head, at + 1)) {
        // Without the cast, bytes from 0x80 up could turn negative where char is signed.
        const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(job.at(i)); };
        RasterCommand command;
        // Both sizes come low byte first: 48 00 is 72 bytes, or 576 dots.
        command.widthBytes = byteAt(at + 4) | (byteAt(at + 5) << 8);
        command.height = byteAt(at + 6) | (byteAt(at + 7) << 8);
        const qsizetype data = at + 8;
        // Data cut short ends the search. The cast widens the product, as 65535 * 65535 does not
        // fit an int.
        if (data + static_cast<qsizetype>(command.widthBytes) * command.height > job.size()) {
            break;
        }
        if (!withPictures) {
            out.append(command);
            // Continues behind the data, so picture bytes that happen to look like a header are
            // not taken for a command.
            at = data + static_cast<qsizetype>(command.widthBytes) * command.height - 1;
            continue;
        }
        command.picture = QImage(command.widthBytes * 8, command.height, QImage::Format_RGB32);
        command.picture.fill(Qt::white);
        for (int y = 0; y < command.height; ++y) {
            for (int x = 0; x < command.widthBytes * 8; ++x) {
                const unsigned char bits
                    = byteAt(data + static_cast<qsizetype>(y) * command.widthBytes + x / 8);
                // The highest bit is the leftmost dot: x = 10 is in byte 1 under the mask 0x20.
                if (bits & (0x80 >> (x % 8))) {
                    command.picture.setPixel(x, y, qRgb(0, 0, 0));
                }
            }
        }
        out.append(command);
        at = data + static_cast<qsizetype>(command.widthBytes) * command.height - 1;
    }
    return out;
}

QString decodeWithZbar(const QImage& picture, const QString& folder)
{
    // Barcode readers need a light margin around the code, and a picture cropped to its bars has
    // none.
    constexpr int kPad = 40;
    QImage padded(picture.width() + 2 * kPad, picture.height() + 2 * kPad, QImage::Format_RGB32);
    padded.fill(Qt::white);
    QPainter painter(&padded);
    painter.drawImage(kPad, kPad, picture);
    painter.end();
    const QString path = QDir(folder).filePath(u"zbar-input.png"_s);
    if (!padded.save(path, "PNG")) {
        return {};
    }
    QProcess zbar;
    zbar.start(u"zbarimg"_s, {u"--raw"_s, u"-q"_s, path});
    zbar.waitForFinished(30000);
    // If the program cannot start or reads nothing, the output and so the result are empty.
    // Trimming removes the newline that zbarimg adds.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace zavod::test
