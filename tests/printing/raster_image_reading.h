#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace zavod::test {

// One GS v 0 command found in a job: its width in bytes, its height and the picture it carries
// (black dots black, the rest white).
struct RasterCommand {
    int widthBytes = 0;
    int height = 0;
    QImage picture;
};

// Every GS v 0 command of the job, in order.
QList<RasterCommand> rasterCommands(const QByteArray& job, bool withPictures = true);

// What `zbarimg` reads in the picture, padded with white on every side; empty when it reads
// nothing.
QString decodeWithZbar(const QImage& picture, const QString& folder);

} // namespace zavod::test
