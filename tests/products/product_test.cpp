/*
 * Checks the values that new product and category records hold before anything is set, and how
 * unit codes become labels in English and Arabic. The label checks depend on the current language,
 * which is shared state.
 */
#include "core/translations.h"
#include "products/category.h"
#include "products/product.h"
#include "products/product_units.h"
#include "support/table_cases.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(ProductRecord, ANewRecordHasTheColumnDefaults)
{
    const Product product;
    EXPECT_EQ(product.unit, u"pcs"_s);
    EXPECT_EQ(product.costPrice, 0);
    EXPECT_EQ(product.taxRate, 0.0);
    EXPECT_TRUE(product.isActive);
    EXPECT_FALSE(product.hasVariants);
    EXPECT_EQ(product.barcode, std::nullopt);
    EXPECT_EQ(product.expiryDate, std::nullopt);
    EXPECT_EQ(product.expiryStatus(30, QDateTime::currentDateTime()), ExpiryStatus::none);

    const Category category;
    EXPECT_TRUE(category.isActive);
    EXPECT_EQ(category.parentId, std::nullopt);
}

// The language sits in a singleton that outlives a test, so English is set before each one and
// again afterwards; otherwise the Arabic chosen midway would leak into later tests.
class UnitLabelTest : public ::testing::Test {
protected:
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
    void TearDown() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
};

TEST_F(UnitLabelTest, CodesAreLabelledAndOtherUnitsShownAsTheyAre)
{
    // Comparing lists checks the order of the codes as well.
    EXPECT_EQ(productUnitCodes(),
        (QStringList{u"pcs"_s, u"kg"_s, u"g"_s, u"l"_s, u"ml"_s, u"box"_s, u"m"_s, u"pack"_s}));
    // Known codes match without regard to case or outer spaces. An unknown unit comes back
    // untouched, so " crate " keeps its spaces.
    const std::pair<QString, QString> english[] = {
        {u" KG "_s, u"kg"_s},
        {u"pcs"_s, u"pcs"_s},
        {u"Pack"_s, u"pack"_s},
        {u"crate"_s, u"crate"_s},
        {u" crate "_s, u" crate "_s},
        {u""_s, u""_s},
    };
    test::expectEach([](const QString& unit) { return unitLabel(unit); }, english);

    // Only known codes follow the language: M becomes the Arabic word, crate stays as typed.
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    const std::pair<QString, QString> arabic[] = {
        {u" KG "_s, u"كجم"_s},
        {u"pcs"_s, u"قطعة"_s},
        {u"M"_s, u"متر"_s},
        {u"pack"_s, u"عبوة"_s},
        {u"crate"_s, u"crate"_s},
    };
    test::expectEach([](const QString& unit) { return unitLabel(unit); }, arabic);
}

} // namespace
} // namespace zavod
