#include "printing/raster_receipt_barcode.h"

#include "printing/text_receipt.h"

#include <zint.h>

#include <algorithm>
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

// The first row of the encoder's symbol of `data`, or nothing when it refuses the data.
std::optional<QList<bool>> encodeModules(int symbology, const QString& data)
{
    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        return std::nullopt;
    }
    symbol->symbology = symbology;
    symbol->input_mode = DATA_MODE;
    const QByteArray bytes = data.toLatin1();
    const int status = ZBarcode_Encode(symbol.get(),
        reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<int>(bytes.size()));
    if (status >= ZINT_ERROR || symbol->rows < 1 || symbol->width < 1) {
        return std::nullopt;
    }
    QList<bool> modules;
    modules.reserve(symbol->width);
    for (int column = 0; column < symbol->width; ++column) {
        modules.append(moduleIsSet(*symbol, 0, column));
    }
    return modules;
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
    // Printable ASCII only, so the encoder needs no set A: it chooses between sets B and C.
    std::optional<QList<bool>> modules = encodeModules(BARCODE_CODE128, value);
    if (!modules) {
        return std::nullopt;
    }
    return RasterBarcode{value, std::move(*modules)};
}

std::optional<RasterBarcode> ean13Barcode(const QString& digits)
{
    if (digits.size() != 13
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return std::nullopt;
    }
    // The encoder checks the last digit against the first twelve and refuses a wrong one.
    std::optional<QList<bool>> modules = encodeModules(BARCODE_EANX, digits);
    if (!modules) {
        return std::nullopt;
    }
    return RasterBarcode{digits, std::move(*modules)};
}

int barcodeModuleWidth(const RasterBarcode& barcode, int width)
{
    return escPosBarcodeModuleWidth(static_cast<int>(barcode.modules.size()), width);
}

} // namespace zavod
