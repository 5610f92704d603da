#pragma once

#include "printing/escpos_capability_profile.h"
#include "printing/raster_receipt_blocks.h"
#include "printing/receipt.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zavod {

class EscPosGenerator;
struct PrinterConfig;

using RasterLayout = std::vector<std::unique_ptr<RasterBlock>>;

// The blocks of the receipt picture, top to bottom, for a picture `width` dots wide. `language`
// ("en" or "ar") words the date.
RasterLayout layoutRasterReceipt(const Receipt& receipt, const ReceiptLabels& labels, const QString& language,
    bool rightToLeft, bool showBarcode, int width);

// The whole receipt as one white picture `width` dots wide, 8 dots of margin above and below.
// Without a language, "ar" for right to left, else "en". Throws std::runtime_error when the
// picture cannot be encoded or decoded.
QImage rasterizeReceipt(const Receipt& receipt, const ReceiptLabels& labels,
    const std::optional<QString>& language, bool rightToLeft, bool showBarcode, int width);

// The picture as raster images: one image, or bands of at most 65,535 rows each when it is taller
// than one raster command can carry.
void appendRasterPicture(EscPosGenerator& generator, const QImage& picture);

// How the receipt picture is made; tests replace it to make it fail.
using ReceiptRasterizer = std::function<QImage(const Receipt&, const ReceiptLabels&,
    const std::optional<QString>& language, bool rightToLeft, bool showBarcode, int width)>;

// The receipt as one picture between the logo and the feed and cut, labelled in `language` (the
// interface language; right to left for "ar"). The printer's header and footer fill in for blank
// ones of the receipt.
QByteArray buildRasterReceipt(const Receipt& receipt, const PrinterConfig& config,
    const EscPosCapabilityProfile& profile, const QByteArray& logoBytes,
    const std::optional<QString>& language, const ReceiptRasterizer& rasterizer = rasterizeReceipt);
// The same with the labels read beforehand: the translations live on the UI thread, and this
// one may run on any thread.
QByteArray buildRasterReceipt(const Receipt& receipt, const ReceiptLabels& labels,
    const PrinterConfig& config, const EscPosCapabilityProfile& profile, const QByteArray& logoBytes,
    const std::optional<QString>& language, const ReceiptRasterizer& rasterizer = rasterizeReceipt);

} // namespace zavod
