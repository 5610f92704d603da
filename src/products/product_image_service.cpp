#include "products/product_image_service.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/regular_file.h"
#include "platform/known_folders.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <cmath>
#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Any thread. Only a regular file within the picture limit is read, so a device, a pipe or a
// huge file chosen by mistake is refused at once instead of filling memory.
QByteArray readPictureFile(const QString& path)
{
    try {
        return readRegularFile(path);
    } catch (const FileRefusedException& e) {
        if (e.reason() == FileRefusal::missing) {
            throw ValidationException(u"Image file not found: "_s + path);
        }
        throw;
    }
}

// Written to a temporary file beside the target, flushed to disk and renamed into place, so a
// name is handed out only for a whole file and a failed write leaves nothing behind.
void writeWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error(
            "ProductImageService: cannot write " + utf8(path) + ": " + utf8(file.errorString()));
    }
}

// Any thread: the whole import after the bytes are read, so no step needs the service itself.
QString storePicture(const QByteArray& bytes, const QString& folder)
{
    const QByteArray jpeg = ProductImageService::normalizedJpeg(bytes);
    QString name = newId() + u".jpg"_s;
    writeWholeFile(QDir(folder).filePath(name), jpeg);
    return name;
}

QImage decodePicture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Where the format can (JPEG), a large photo is decoded straight at its stored size: a
    // 48-megapixel picture would not fit the decoder's memory limit at full size.
    const QSize size = reader.size();
    if (size.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const QSize target = ProductImageService::shrinkToFit(size);
        if (target != size) {
            reader.setScaledSize(target);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        throw ValidationException(u"Unsupported or corrupt image — could not read the picture."_s);
    }
    return image;
}

} // namespace

QCoro::Task<ProductImageService*> ProductImageService::init()
{
    const QString base = knownFolder(KnownFolder::applicationData);
    if (base.isEmpty()) {
        throw std::runtime_error("ProductImageService: the system reports no application data folder");
    }
    const QString folder = QDir(base).filePath(QString::fromUtf16(kFolderName));
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error("ProductImageService: cannot create the folder " + utf8(folder));
    }
    m_folder = folder;
    co_return this;
}

QCoro::Task<QString> ProductImageService::importFromPath(QString path)
{
    const QString folder = requireFolder();
    co_return co_await runOnWorker([path, folder] { return storePicture(readPictureFile(path), folder); });
}

QCoro::Task<QString> ProductImageService::importImage(QByteArray bytes)
{
    const QString folder = requireFolder();
    co_return co_await runOnWorker([bytes, folder] { return storePicture(bytes, folder); });
}

void ProductImageService::deleteImage(const QString& name) const
{
    const std::optional<QString> path = pathInFolder(name);
    if (!path || !QFileInfo(*path).isFile()) {
        return;
    }
    // A picture that is locked, already gone or not ours to remove stays; nothing depends on it.
    QFile::remove(*path);
}

std::optional<QString> ProductImageService::resolveFile(const std::optional<QString>& reference) const
{
    if (!reference) {
        return std::nullopt;
    }
    std::optional<QString> path = pathInFolder(*reference);
    if (!path || !QFileInfo(*path).isFile()) {
        return std::nullopt;
    }
    return path;
}

bool ProductImageService::isPlainPictureName(const QString& name)
{
    // ":" separates a drive or a stream on Windows; no name the service hands out contains one.
    return !name.trimmed().isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':')
        && !name.contains(u".."_s) && !QDir::isAbsolutePath(name);
}

QString ProductImageService::requireFolder() const
{
    if (m_folder.isEmpty()) {
        throw std::logic_error("ProductImageService used before init");
    }
    return m_folder;
}

std::optional<QString> ProductImageService::pathInFolder(const QString& name) const
{
    const QString trimmed = name.trimmed();
    if (m_folder.isEmpty() || !isPlainPictureName(trimmed)) {
        return std::nullopt;
    }
    return QDir(m_folder).filePath(trimmed);
}

QSize ProductImageService::shrinkToFit(const QSize& size)
{
    const int width = size.width();
    const int height = size.height();
    if (width <= kMaxSide && height <= kMaxSide) {
        return size;
    }
    const auto follow = [](int side, int other) {
        return qMax(1, static_cast<int>(std::lround(static_cast<double>(side) * kMaxSide / other)));
    };
    if (width < height) {
        return {follow(width, height), kMaxSide};
    }
    return {kMaxSide, follow(height, width)};
}

QByteArray ProductImageService::normalizedJpeg(const QByteArray& bytes)
{
    QImage image = decodePicture(bytes);
    const QSize target = shrinkToFit(image.size());
    if (target != image.size()) {
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // JPEG has no transparency: without a white ground, transparent parts would come out black.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(flat)) {
        throw std::runtime_error("ProductImageService: JPEG encoding failed: " + utf8(writer.errorString()));
    }
    return jpeg;
}

} // namespace zavod
