#pragma once

#include "data/base_repository.h"
#include "products/product.h"
#include "products/product_option.h"
#include "products/variant.h"
#include "products/variant_draft.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// A variant found by its barcode, with its product.
struct VariantBarcodeMatch {
    Product product;
    ProductVariant variant;
};

// What a variations save wrote: what its audit entry names, and every variant of the product
// afterwards (inactive ones included), as `listForProduct` orders them.
struct VariationsSaveResult {
    QString productName;
    int optionCount = 0;
    int activeVariantCount = 0; // among the saved variants
    QList<ProductVariant> variants;
};

// The options and variants of products. A product is either without variants (its stock is its
// own) or with them (has_variants 1; its stock, price and cost follow its active variants). The
// variations save moves a product into the second state and keeps it there, the removal moves it
// back, and both bring the stock along through `ProductRepository::changeStock`, so that every
// variant's stock stays the sum of its journal rows. Variant rows are never deleted: a variant
// left out of a save becomes inactive and keeps its stock and its barcode, which no product or
// other variant may take afterwards. Cores run on the database thread (writes inside the caller's
// transaction: rows only); the async forms run one job, and a write then its audit entry and its
// products and stock events. No state; every owner makes its own.
class VariantRepository : public BaseRepository {
public:
    static constexpr int kMaxOptions = 4;
    static constexpr int kMaxValuesPerOption = 30;
    static constexpr int kMaxVariants = 300;
    // Active and dropped variants of one product read at most.
    static constexpr int kMaxListedVariants = 1200;

    using BaseRepository::BaseRepository;

    // --- checks of a save, before the database is touched; ValidationException at the first fault ---
    // Names and values trimmed, empty values dropped; 1 to 4 options with names unique without
    // regard to case, each with 1 to 30 values unique without regard to case.
    static QList<ProductOption> validateOptions(const QList<ProductOption>& options);
    // 1 to 300 variants, each one value per option matching one of its values without regard to
    // case (and then spelled as the option spells it), no combination twice, no negative price,
    // cost or initial stock, barcodes trimmed (empty is none) and not shared within the save, at
    // least one active.
    static QList<VariantDraft> validateVariants(
        const QList<ProductOption>& cleanedOptions, const QList<VariantDraft>& variants);

    // --- reads: database thread ---
    // The active variant holding exactly this barcode, when its product exists, is active and
    // has variants.
    static std::optional<VariantBarcodeMatch> findByBarcode(Connection& c, const QString& barcode);
    // By position, then name: at most 300 active ones, or 1200 with the inactive ones.
    static QList<ProductVariant> listForProduct(
        Connection& c, const QString& productId, bool includeInactive = false);
    // By position; at most 4.
    static QList<ProductOption> optionsForProduct(Connection& c, const QString& productId);
    // True when any product holds the barcode (whichever, active or not), or a variant other than
    // `ignoredVariantId` does (active or not).
    static bool isBarcodeTaken(
        Connection& c, const QString& barcode, const std::optional<QString>& ignoredVariantId);
    // ValidationException for the first barcode of the draft that `isBarcodeTaken` (ignoring the
    // draft variant's own id). Run before the product itself is written.
    static void ensureVariantBarcodesFree(Connection& c, const VariationsDraft& draft);

    // --- write cores: database thread, inside the caller's transaction; rows only ---
    // Validates, then replaces the product's options and variants: a draft with one of the
    // product's variant ids updates that row (not its stock), any other draft inserts a new
    // variant and books its initial stock as "in"; variants left out become inactive. The first
    // time, the product's own stock (negative too) moves onto its first active variant.
    // NotFoundException for a missing product; ValidationException for a taken barcode.
    static VariationsSaveResult saveVariations(Connection& tx, const QList<ProductOption>& options,
        const QString& productId, const QList<VariantDraft>& variants, const Actor& actor, QString now);
    // Moves the stock of the active variants back onto the product, makes every variant inactive,
    // deletes the options and clears has_variants. Returns the product's name, or none when the
    // product had no variants and nothing was written. NotFoundException for a missing product.
    static std::optional<QString> removeVariations(
        Connection& tx, const QString& productId, const Actor& actor, QString now);

    // --- the same as jobs ---
    QCoro::Task<std::optional<VariantBarcodeMatch>> findByBarcode(QString barcode) const;
    QCoro::Task<QList<ProductVariant>> listForProduct(QString productId, bool includeInactive = false) const;
    QCoro::Task<QList<ProductOption>> optionsForProduct(QString productId) const;
    QCoro::Task<bool> isBarcodeTaken(QString barcode, std::optional<QString> ignoredVariantId) const;
    QCoro::Task<> ensureVariantBarcodesFree(VariationsDraft draft) const;
    // Validates first (a fault touches nothing), saves in one transaction, then writes the audit
    // entry "product.variants" and announces products and stock. Returns every variant of the
    // product, inactive ones included.
    QCoro::Task<QList<ProductVariant>> saveVariations(
        QList<ProductOption> options, QString productId, QList<VariantDraft> variants) const;
    // The audit entry and the events follow only when something was written.
    QCoro::Task<> removeVariations(QString productId) const;
};

} // namespace zavod
