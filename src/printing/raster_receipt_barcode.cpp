#include "printing/raster_receipt_barcode.h"

#include "printing/text_receipt.h"

#include <zint.h>

#include <memory>

namespace zavod {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

bool moduleIsSet(const zint_symbol& symbol, int row, int column)
{
    return ((symbol.encoded_data[row][column >> 3] >> (column & 0x07)) & 1) != 0;
}

} // namespace

std::optional<RasterBarcode> rasterBarcode(const QString& text)
{
    const QString value = text.trimmed();
    if (value.isEmpty()) {
        return std::nullopt;
    }
    for (QChar c : value) {
        if (c.unicode() < 32 || c.unicode() > 126) {
            return std::nullopt;
        }
    }
    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        return std::nullopt;
    }
    // Printable ASCII only, so the encoder needs no set A: it chooses between sets B and C.
    symbol->symbology = BARCODE_CODE128;
    symbol->input_mode = DATA_MODE;
    const QByteArray data = value.toLatin1();
    const int status = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
        static_cast<int>(data.size()));
    if (status >= ZINT_ERROR || symbol->rows < 1 || symbol->width < 1) {
        return std::nullopt;
    }
    RasterBarcode barcode{value, {}};
    barcode.modules.reserve(symbol->width);
    for (int column = 0; column < symbol->width; ++column) {
        barcode.modules.append(moduleIsSet(*symbol, 0, column));
    }
    return barcode;
}

int barcodeModuleWidth(const RasterBarcode& barcode, int width)
{
    return escPosBarcodeModuleWidth(static_cast<int>(barcode.modules.size()), width);
}

} // namespace zavod
