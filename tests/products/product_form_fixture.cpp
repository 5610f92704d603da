/*
 * Starts the two services the product form needs beside the products screen's own, and gives its
 * tests PNG files to import and a look into the pictures folder.
 */
#include "product_form_fixture.h"

#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "products/product_image_service.h"
#include "support/test_environment.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace zavod::test {

ProductFormServices registerProductFormServices()
{
    ProductFormServices registered;
    registered.scanner = &services().registerPermanent(std::make_shared<ScannerInputService>());
    auto images = std::make_shared<ProductImageService>();
    // Finished before the registration, so whoever finds the service in the registry gets it
    // started.
    await(images->init());
    registered.images = &services().registerPermanent(images);
    return registered;
}

QString writePictureFile(const QString& folder, const QString& name)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(230, 120, 40));
    QString path = QDir(folder).filePath(name);
    // EXPECT and not ASSERT: a fatal check can only stand in a function returning void.
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
    return path;
}

bool pictureExists(const ProductImageService& images, const QString& name)
{
    return QFileInfo::exists(QDir(images.folderPath()).filePath(name));
}

} // namespace zavod::test
