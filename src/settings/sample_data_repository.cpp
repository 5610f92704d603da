/*
 * Does the database work of the demo data: finds free barcodes, looks rows up by name, counts
 * products, stores the import log and removes what imports made. Static functions take a
 * Connection and run the SQL; member functions of the same names wrap them in a database job or,
 * for import and removal, in write(), together with a function that builds the audit notice from
 * the outcome. A removal works through products, then categories, then add-on groups, because the
 * later checks ask which products are left. Rows still referred to are kept, and at most made
 * inactive.
 */
#include "settings/sample_data_repository.h"

#include "core/clock.h"
#include "core/errors.h"
#include "products/barcodes.h"

#include <QSet>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The action on the settings event that a log write, an import and a removal each announce, since
// all three change the stored log.
const QString kSettingsUpdate = u"settings.update"_s;

// Zero variants or groups are left out of the sentence: key "cafe" with 12 products, 3 variants
// and 0 groups gives: Demo data "cafe" imported: 12 products, 3 variants.
QString importDetails(const QString& key, int products, int variants, int groups)
{
    QString text = u"Demo data \""_s + key + u"\" imported: "_s + QString::number(products) + u" products"_s;
    if (variants > 0) {
        text += u", "_s + QString::number(variants) + u" variants"_s;
    }
    if (groups > 0) {
        text += u", "_s + QString::number(groups) + u" add-on groups"_s;
    }
    return text;
}

// The tables whose rows keep a product: deleting it would break their history (or, for café
// order lines, fail on the foreign key and undo the whole removal).
const QStringList kUsingTables{
    u"sale_items"_s, u"return_items"_s, u"purchase_items"_s, u"inventory_audit_items"_s, u"order_items"_s};

// Only the presence of a row counts, not its content, so the queries passed in select a constant
// 1.
bool anyRow(Connection& c, const QString& sql, const SqlArgs& args)
{
    Result result = c.select(sql, args);
    return result.next();
}

// Three answers: no value when the row is gone, otherwise its flag. Callers therefore test the
// optional first and *active later. The table name is joined into the SQL because a name cannot be
// a bound parameter; pass fixed names only.
std::optional<bool> activeFlag(Connection& c, const QString& table, const QString& id)
{
    Result result = c.select(u"SELECT is_active FROM "_s + table + u" WHERE id = ?"_s, {id});
    if (!result.next()) {
        return std::nullopt;
    }
    return result.row().boolean(0);
}

// Checks the tables one by one and stops at the first hit. A new table that refers to products has
// to be added to kUsingTables, or the removal will try to delete products it uses.
bool isProductUsed(Connection& c, const QString& id)
{
    for (const QString& table : kUsingTables) {
        if (anyRow(c, u"SELECT 1 FROM "_s + table + u" WHERE product_id = ? LIMIT 1"_s, {id})) {
            return true;
        }
    }
    // Held carts are stored as JSON text, so the id is searched for anywhere in it. escapeLike
    // keeps a % or _ in the id from acting as a wildcard. A chance match errs on the side of
    // keeping the product.
    return anyRow(c, u"SELECT 1 FROM held_orders WHERE cart_json LIKE ? ESCAPE '\\' LIMIT 1"_s,
        {u"%"_s + BaseRepository::escapeLike(id) + u"%"_s});
}

// Pads to two digits but does not cut: 7 gives "07", while 123 stays "123" and would make a
// barcode too long. Callers have to keep their numbers within 0 to 99.
QString twoDigits(int value)
{
    return u"%1"_s.arg(value, 2, 10, QLatin1Char('0'));
}

// The query must have one placeholder, for the name, and select the id first and the active flag
// second, as the columns are read by position.
std::optional<NamedRow> firstNamedRow(Connection& c, const QString& sql, const QString& name)
{
    Result result = c.select(sql, {name});
    if (!result.next()) {
        return std::nullopt;
    }
    return NamedRow{result.row().text(0), result.row().boolean(1)};
}

void setInactive(Connection& tx, const QString& table, const QString& id, const QString& now)
{
    tx.update(table, {{u"is_active"_s, 0}, {u"updated_at"_s, now}}, u"id = ?"_s, {id});
}

// Each id is handled once, even if several records list it, so the counts stay right. A product
// that no longer exists is skipped without being counted.
void removeProducts(Connection& tx, const QList<SampleDataImportRecord>& records, const QString& now,
    SampleDataRemoveResult& result)
{
    QSet<QString> seen;
    for (const SampleDataImportRecord& record : records) {
        for (const QString& id : record.products) {
            if (seen.contains(id)) {
                continue;
            }
            seen.insert(id);
            Result row = tx.select(u"SELECT is_active, image_path FROM products WHERE id = ?"_s, {id});
            if (!row.next()) {
                continue;
            }
            // The flag and the picture name are taken before the row is deleted, as both are
            // needed afterwards.
            const bool active = row.row().boolean(0);
            const std::optional<QString> image = row.row().optionalText(1);
            if (isProductUsed(tx, id)) {
                // A used product that is already inactive is not written again, so its updated_at
                // stays as it was; it still counts as deactivated.
                if (active) {
                    setInactive(tx, u"products"_s, id, now);
                }
                ++result.productsDeactivated;
                continue;
            }
            // Stock movements carry the product's id, so they go before the product itself. They
            // are not among kUsingTables: having movements alone does not keep a product.
            tx.remove(u"stock_movements"_s, u"product_id = ?"_s, {id});
            tx.remove(u"products"_s, u"id = ?"_s, {id});
            ++result.productsDeleted;
            // Only a picture that the import itself stored is handed back for deletion. If the
            // product was given another picture since, that name is not in the record and its file
            // stays.
            if (image && record.images.contains(*image)) {
                result.images.append(*image);
            }
        }
    }
}

void removeCategories(Connection& tx, const QList<SampleDataImportRecord>& records, const QString& now,
    SampleDataRemoveResult& result)
{
    QSet<QString> seen;
    for (const SampleDataImportRecord& record : records) {
        // A category the import merely found already active has neither flag set and is left
        // alone.
        if (!record.category || !(record.categoryCreated || record.categoryReactivated)
            || seen.contains(*record.category)) {
            continue;
        }
        const QString id = *record.category;
        seen.insert(id);
        const std::optional<bool> active = activeFlag(tx, u"categories"_s, id);
        if (!active) {
            continue;
        }
        // Deleting needs a category that the import created and that no product, active or not,
        // and no child category refers to. Say an import created it with 3 products and 1 was
        // sold: 2 are deleted and the sold one stays inactive, so this test fails. The next branch
        // finds no active product and deactivates the category. With one active product left, from
        // any source, it stays as it is.
        if (record.categoryCreated
            && !anyRow(tx, u"SELECT 1 FROM products WHERE category_id = ? LIMIT 1"_s, {id})
            && !anyRow(tx, u"SELECT 1 FROM categories WHERE parent_id = ? LIMIT 1"_s, {id})) {
            tx.remove(u"categories"_s, u"id = ?"_s, {id});
            ++result.categoriesDeleted;
        } else if (!anyRow(
                       tx, u"SELECT 1 FROM products WHERE category_id = ? AND is_active = 1 LIMIT 1"_s, {id})
            && *active) {
            setInactive(tx, u"categories"_s, id, now);
            ++result.categoriesDeactivated;
        }
    }
}

void removeGroups(Connection& tx, const QList<SampleDataImportRecord>& records, const QString& now,
    SampleDataRemoveResult& result)
{
    QSet<QString> seen;
    // Handles one group by the same rule as a category: delete when created and unlinked,
    // deactivate when no active product uses it, otherwise leave it. The created flag is passed in
    // because it depends on which list of the record holds the id.
    auto handle = [&](const QString& id, bool created) {
        if (seen.contains(id)) {
            return;
        }
        seen.insert(id);
        const std::optional<bool> active = activeFlag(tx, u"addon_groups"_s, id);
        if (!active) {
            return;
        }
        if (created
            && !anyRow(tx, u"SELECT 1 FROM product_addon_groups WHERE group_id = ? LIMIT 1"_s, {id})) {
            tx.remove(u"addon_groups"_s, u"id = ?"_s, {id});
            ++result.groupsDeleted;
        } else if (!anyRow(tx,
                       u"SELECT 1 FROM product_addon_groups l JOIN products p ON p.id = l.product_id "
                       u"WHERE l.group_id = ? AND p.is_active = 1 LIMIT 1"_s,
                       {id})
            && *active) {
            setInactive(tx, u"addon_groups"_s, id, now);
            ++result.groupsDeactivated;
        }
    };
    // The created lists of all records go before any reactivated list. A group created by one
    // import and reactivated by another is thus seen first as created and can still be deleted;
    // the other order would only deactivate it.
    for (const SampleDataImportRecord& record : records) {
        for (const QString& id : record.addonGroups) {
            handle(id, true);
        }
    }
    for (const SampleDataImportRecord& record : records) {
        for (const QString& id : record.addonGroupsReactivated) {
            handle(id, false);
        }
    }
}

QString removalDetails(const SampleDataRemoveResult& r)
{
    // Each arg() fills the lowest marker still open, so the calls have to follow the numbering of
    // the text.
    return u"Demo data removed: %1 products deleted, %2 deactivated (used), %3 categories deleted, "
           u"%4 deactivated, %5 add-on groups deleted, %6 deactivated"_s.arg(r.productsDeleted)
               .arg(r.productsDeactivated)
               .arg(r.categoriesDeleted)
               .arg(r.categoriesDeactivated)
               .arg(r.groupsDeleted)
               .arg(r.groupsDeactivated);
}

} // namespace

bool SampleDataRepository::barcodeExistsAnywhere(Connection& c, const QString& code)
{
    // ?1 stands twice for the same bound code, so one argument serves both tables. The outer
    // SELECT gives one row or none, which is what anyRow tests.
    return anyRow(c,
        u"SELECT 1 WHERE EXISTS (SELECT 1 FROM products WHERE barcode = ?1) "
        u"OR EXISTS (SELECT 1 FROM product_variants WHERE barcode = ?1)"_s,
        {code});
}

QString SampleDataRepository::nextDemoBarcode(Connection& c, int activityNumber, int productIndex)
{
    // The stem has 8 digits and the counter 4, which makes the 12 that an EAN-13 check digit
    // completes. Activity 3, product 7, counter 0 gives 299903070000 and check digit 5, so
    // 2999030700005.
    const QString stem = u"2999"_s + twoDigits(activityNumber) + twoDigits(productIndex);
    for (int counter = 0; counter <= 9999; ++counter) {
        QString code = appendEan13CheckDigit(stem + u"%1"_s.arg(counter, 4, 10, QLatin1Char('0')));
        if (!barcodeExistsAnywhere(c, code)) {
            return code;
        }
    }
    throw ConflictException(u"No free demo barcode left"_s);
}

std::optional<QString> SampleDataRepository::nextFreeSampleBarcode(
    Connection& c, int activityNumber, int productIndex, int variantIndex)
{
    // Above 49, 50 + productIndex would need three digits; above 99, so would the variant index.
    // Either would break the 12-digit length.
    if (productIndex < 0 || productIndex > 49 || variantIndex < 0 || variantIndex > 99) {
        return std::nullopt;
    }
    // Adding 50 keeps these codes apart from those nextDemoBarcode makes for product indexes below
    // 50. Activity 3, product 7, variant 2, first try gives 299903570200 before the check digit.
    const QString stem
        = u"2999"_s + twoDigits(activityNumber) + twoDigits(50 + productIndex) + twoDigits(variantIndex);
    for (int attempt = 0; attempt <= 99; ++attempt) {
        QString code = appendEan13CheckDigit(stem + twoDigits(attempt));
        if (!barcodeExistsAnywhere(c, code)) {
            return code;
        }
    }
    return std::nullopt;
}

std::optional<NamedRow> SampleDataRepository::findCategoryByName(Connection& c, const QString& name)
{
    // trim() drops the column's NOCASE collation, so the comparison is exact.
    return firstNamedRow(c,
        u"SELECT id, is_active FROM categories WHERE trim(name) = ? ORDER BY rowid LIMIT 1"_s,
        name.trimmed());
}

std::optional<NamedRow> SampleDataRepository::findAddonGroupByName(Connection& c, const QString& name)
{
    return firstNamedRow(c,
        u"SELECT id, is_active FROM addon_groups WHERE name = ? COLLATE BINARY ORDER BY rowid LIMIT 1"_s,
        name);
}

// The list has one entry per variant, with an empty one where no code was free, so position v
// still belongs to variant v. Nothing is reserved: the codes are free only as of this read.
QList<std::optional<QString>> SampleDataRepository::nextFreeSampleBarcodes(
    Connection& c, int activityNumber, int productIndex, int variantCount)
{
    QList<std::optional<QString>> codes;
    for (int v = 0; v < variantCount; ++v) {
        codes.append(nextFreeSampleBarcode(c, activityNumber, productIndex, v));
    }
    return codes;
}

int SampleDataRepository::countActiveProducts(Connection& c, const QStringList& ids)
{
    int total = 0;
    // Every id takes one bound parameter, and SQLite limits how many a statement may have, hence
    // the chunks: 1200 ids are counted as 500, 500 and 200. An empty list runs no query and gives
    // 0.
    for (qsizetype start = 0; start < ids.size(); start += kCountChunk) {
        const QStringList chunk = ids.mid(start, kCountChunk);
        QStringList marks;
        SqlArgs args;
        for (const QString& id : chunk) {
            marks.append(u"?"_s);
            args.append(id);
        }
        Result result = c.select(u"SELECT COUNT(*) AS n FROM products WHERE is_active = 1 AND id IN ("_s
                + marks.join(u", "_s) + u")"_s,
            args);
        total += int(firstIntOrZero(result, u"n"));
    }
    return total;
}

void SampleDataRepository::writeImportLog(Connection& c, const QString& json, const QString& now)
{
    const QString key = QString::fromUtf16(kSampleDataImportKey);
    if (json.isEmpty()) {
        c.remove(u"app_settings"_s, u"key = ?"_s, {key});
    } else {
        // Replacing covers both the first write and later ones, so callers need not know whether
        // the row exists.
        c.insert(u"app_settings"_s, {{u"key"_s, key}, {u"value"_s, json}, {u"updated_at"_s, now}},
            InsertMode::orReplace);
    }
}

SampleDataRemoveResult SampleDataRepository::removeImported(
    Connection& tx, const QList<SampleDataImportRecord>& records, const Actor& /*actor*/, QString now)
{
    SampleDataRemoveResult result;
    // All three steps add to one result and rely on the caller's transaction: if a later step
    // throws, the earlier deletions have to be rolled back with it.
    removeProducts(tx, records, now, result);
    removeCategories(tx, records, now, result);
    removeGroups(tx, records, now, result);
    return result;
}

QCoro::Task<QString> SampleDataRepository::nextDemoBarcode(int activityNumber, int productIndex) const
{
    // The Connection argument picks the static overload. The values are captured by copy because
    // the lambda runs as a database job; the wrappers below do the same.
    co_return co_await db().run([activityNumber, productIndex](Connection& c) {
        return nextDemoBarcode(c, activityNumber, productIndex);
    });
}

QCoro::Task<QList<std::optional<QString>>> SampleDataRepository::nextFreeSampleBarcodes(
    int activityNumber, int productIndex, int variantCount) const
{
    co_return co_await db().run([activityNumber, productIndex, variantCount](Connection& c) {
        return nextFreeSampleBarcodes(c, activityNumber, productIndex, variantCount);
    });
}

QCoro::Task<std::optional<NamedRow>> SampleDataRepository::findCategoryByName(QString name) const
{
    co_return co_await db().run([name](Connection& c) { return findCategoryByName(c, name); });
}

QCoro::Task<std::optional<NamedRow>> SampleDataRepository::findAddonGroupByName(QString name) const
{
    co_return co_await db().run([name](Connection& c) { return findAddonGroupByName(c, name); });
}

QCoro::Task<int> SampleDataRepository::countActiveProducts(QStringList ids) const
{
    co_return co_await db().run([ids](Connection& c) { return countActiveProducts(c, ids); });
}

QCoro::Task<> SampleDataRepository::writeImportLog(SampleDataImportLog log) const
{
    const QString key = QString::fromUtf16(kSampleDataImportKey);
    // An empty log serialises to a non-empty object, so emptiness is tested here and passed on as
    // empty text, which deletes the row.
    const QString json = log.isEmpty() ? QString() : sampleImportLogToJson(log);
    const QString now = nowIso();
    co_await db().run([json, now](Connection& c) { writeImportLog(c, json, now); });
    // Reached only when the job succeeded; if it throws, no event goes out.
    co_await announce(WriteNotice{
        QString(), QString(), QString(), std::nullopt, {{DataDomain::settings, kSettingsUpdate, key}}});
}

QCoro::Task<SampleImportOutcome> SampleDataRepository::importActivity(SampleImportPlan plan) const
{
    const QString key = plan.key;
    co_return co_await write(
        currentActor(),
        [plan](Connection& tx, const Actor& actor, const QString& now) {
            return importActivity(tx, plan, actor, now);
        },
        [key](const SampleImportOutcome& outcome) {
            const QString action = u"demo_data.import"_s;
            // The counts come from the outcome, so the audit entry names what was written rather
            // than what was planned.
            return WriteNotice{action,
                importDetails(
                    key, int(outcome.record.products.size()), outcome.variants, outcome.groupsCreated),
                u"product"_s, std::nullopt,
                {{DataDomain::products, action, std::nullopt}, {DataDomain::stock, action, std::nullopt},
                    {DataDomain::categories, action, std::nullopt},
                    {DataDomain::settings, kSettingsUpdate, QString::fromUtf16(kSampleDataImportKey)}}};
        });
}

// Clears the whole log, whatever records it is given. The caller must therefore pass every record
// of the log, or the rows of those left out could no longer be removed as demo data.
QCoro::Task<SampleDataRemoveResult> SampleDataRepository::removeImported(
    QList<SampleDataImportRecord> records) const
{
    co_return co_await write(
        currentActor(),
        [records](Connection& tx, const Actor& actor, const QString& now) {
            SampleDataRemoveResult result = removeImported(tx, records, actor, now);
            // With the rows, so that a record never outlives what it lists.
            writeImportLog(tx, QString(), now);
            return result;
        },
        [](const SampleDataRemoveResult& result) {
            const QString action = u"demo_data.remove"_s;
            return WriteNotice{action, removalDetails(result), u"product"_s, std::nullopt,
                {{DataDomain::products, action, std::nullopt}, {DataDomain::stock, action, std::nullopt},
                    {DataDomain::categories, action, std::nullopt},
                    {DataDomain::settings, kSettingsUpdate, QString::fromUtf16(kSampleDataImportKey)}}};
        });
}

} // namespace zavod
