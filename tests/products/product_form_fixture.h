#pragma once

#include <QString>

namespace zavod {
class ProductImageService;
class ScannerInputService;
} // namespace zavod

namespace zavod::test {

// What the product form needs beside the products screen's services: the barcode scanner
// detector and the pictures folder (started in the test's home).
struct ProductFormServices {
    ScannerInputService* scanner = nullptr;
    ProductImageService* images = nullptr;
};
ProductFormServices registerProductFormServices();

// A small PNG written as `folder`/`name`; gives its path.
QString writePictureFile(const QString& folder, const QString& name);

// True when the pictures folder holds a file of that name.
bool pictureExists(const ProductImageService& images, const QString& name);

} // namespace zavod::test
