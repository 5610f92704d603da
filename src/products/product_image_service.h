#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// Keeps the product pictures in "product_images" beside the database, in the application-support
// folder. Every picture is normalised on the way in (decoded, shrunk to at most 512 px a side,
// JPEG quality 85) and stored under a new "<uuid>.jpg" name, which products.image_path holds.
// Long-lived; its methods are for the UI thread, the decoding and encoding run on a worker.
class ProductImageService {
public:
    static constexpr int kMaxSide = 512;
    static constexpr int kJpegQuality = 85;
    static constexpr char16_t kFolderName[] = u"product_images";

    // Finds the application-support folder and creates the pictures folder in it (an existing one
    // is fine). Throws std::runtime_error when there is no such folder or it cannot be created.
    QCoro::Task<ProductImageService*> init();

    // The full path of the pictures folder; empty before `init`.
    QString folderPath() const { return m_folder; }

    // Reads the file at `path` (anywhere on disk) on a worker and stores it as `importImage`
    // does. ValidationException "Image file not found: <path>" when there is no file there;
    // FileRefusedException for a device, a pipe, a folder or a file over kMaxPictureFileBytes.
    QCoro::Task<QString> importFromPath(QString path);

    // Stores the picture in `bytes` and returns its new file name (not the full path). The format
    // is told from the data itself. ValidationException "Unsupported or corrupt image — could not
    // read the picture." when nothing decodes it; a failed write throws std::runtime_error and
    // leaves no file behind.
    QCoro::Task<QString> importImage(QByteArray bytes);

    // Removes a stored picture. Only a plain file name inside the folder is ever removed: an empty
    // name, one with a path separator or "..", or a missing file does nothing, and a failing
    // removal (locked, no permission) is ignored.
    void deleteImage(const QString& name) const;

    // The picture file of a stored reference when it exists right now, else none. References are
    // plain file names inside the folder; anything else (absolute paths, separators, "..") is no
    // picture. Synchronous, so that a view can call it while it builds.
    std::optional<QString> resolveFile(const std::optional<QString>& reference) const;

    // True for a trimmed, non-empty name with no path separator and no "..": the only picture
    // names taken from the database or a file.
    static bool isPlainPictureName(const QString& name);

    // The stored size of a picture: unchanged when both sides are at most 512; otherwise the
    // longer side (the width when square) becomes 512 and the other follows the aspect ratio,
    // rounded to the nearest pixel and at least 1. Never enlarges.
    static QSize shrinkToFit(const QSize& size);

    // Decodes, shrinks (averaging the source pixels of each target pixel), flattens transparency
    // onto white and encodes as JPEG quality 85. Any thread.
    static QByteArray normalizedJpeg(const QByteArray& bytes);

private:
    // The folder; throws std::logic_error before `init`.
    QString requireFolder() const;
    // The full path of a plain name in the folder, or none for any other name.
    std::optional<QString> pathInFolder(const QString& name) const;

    QString m_folder;
};

} // namespace zavod
