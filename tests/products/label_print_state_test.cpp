/*
 * Checks which rows a label choice offers, which of them can be chosen, and how many labels the
 * choice adds up to. The fixture gives the state three products, then the variants of product b,
 * because variant rows come from that second call. Tests fetch a row by its key, pass it back to
 * select it or set its copies, then read the counts and lines. Selection and copies live in the
 * state, not in the fetched row.
 */
#include "products/label_print_state.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

Product product(const QString& id, bool hasVariants = false)
{
    Product p;
    p.id = id;
    p.name = id;
    p.hasVariants = hasVariants;
    return p;
}

ProductVariant variant(const QString& id, std::optional<QString> barcode)
{
    ProductVariant v;
    v.id = id;
    v.name = id;
    v.barcode = std::move(barcode);
    return v;
}

QStringList keysOf(const QList<LabelPrintItem>& items)
{
    QStringList keys;
    for (const LabelPrintItem& item : items) {
        keys.append(item.key());
    }
    return keys;
}

class LabelPrintStateTest : public testing::Test {
protected:
    // The variants of b cover three barcode cases: b1 has one, b2 holds blanks only and b3 has
    // none.
    LabelPrintStateTest()
        : state({product(u"a"_s), product(u"b"_s, true), product(u"c"_s)})
    {
        state.setVariants(
            u"b"_s, {variant(u"b1"_s, u"111"_s), variant(u"b2"_s, u"  "_s), variant(u"b3"_s, std::nullopt)});
    }

    // Builds the row list anew on each call, so a row reflects variants loaded since. An unknown
    // key fails the test without stopping it, and a default row is returned.
    LabelPrintItem item(const QString& key) const
    {
        for (const LabelPrintItem& each : state.labelEntries()) {
            if (each.key() == key) {
                return each;
            }
        }
        ADD_FAILURE() << "no row " << key.toStdString();
        return {};
    }

    LabelPrintState state;
};

TEST_F(LabelPrintStateTest, VariantRowsFollowTheirProductAndOnlyThoseWithABarcodePrint)
{
    EXPECT_EQ(
        keysOf(state.labelEntries()), (QStringList{u"a"_s, u"b"_s, u"b|b1"_s, u"b|b2"_s, u"b|b3"_s, u"c"_s}));
    // Products a and b have no barcode yet count as printable; a missing or blank barcode rules
    // out variant rows alone.
    const std::pair<QString, bool> printable[]
        = {{u"a"_s, true}, {u"b"_s, true}, {u"b|b1"_s, true}, {u"b|b2"_s, false}, {u"b|b3"_s, false}};
    for (const auto& [key, expected] : printable) {
        EXPECT_EQ(item(key).isPrintable(), expected) << key.toStdString();
    }
}

TEST_F(LabelPrintStateTest, SelectAllSkipsRowsWithoutBarcodeAndClearDropsEverything)
{
    EXPECT_EQ(state.chosenCount(), 0);
    state.selectAll();
    EXPECT_EQ(keysOf([this] {
        QList<LabelPrintItem> chosen;
        for (const LabelPrintItem& each : state.labelEntries()) {
            if (state.isSelected(each)) {
                chosen.append(each);
            }
        }
        return chosen;
    }()),
        (QStringList{u"a"_s, u"b"_s, u"b|b1"_s, u"c"_s}));
    EXPECT_EQ(state.chosenCount(), 4);
    EXPECT_EQ(state.labelCount(), 4);
    state.setSelected(item(u"b|b2"_s), true);
    EXPECT_EQ(state.chosenCount(), 4) << "a row without barcode is never chosen";
    state.clear();
    EXPECT_EQ(state.chosenCount(), 0);
    EXPECT_TRUE(state.chosenLabelLines().isEmpty());
}

TEST_F(LabelPrintStateTest, CopiesStayWithinOneToNinetyNineAndAddUpOverTheChosenRows)
{
    const std::pair<int, int> clamps[] = {{0, 1}, {-5, 1}, {1, 1}, {42, 42}, {99, 99}, {100, 99}};
    for (const auto& [asked, kept] : clamps) {
        state.setCopies(item(u"a"_s), asked);
        EXPECT_EQ(state.copies(item(u"a"_s)), kept) << asked;
    }
    // Row c gets 7 copies but is never selected, so the total is 3 + 2 = 5 and not 12.
    state.setCopies(item(u"a"_s), 3);
    state.setCopies(item(u"b|b1"_s), 2);
    state.setCopies(item(u"c"_s), 7);
    state.setSelected(item(u"a"_s), true);
    state.setSelected(item(u"b|b1"_s), true);
    EXPECT_EQ(state.chosenCount(), 2);
    EXPECT_EQ(state.labelCount(), 5);
    const QList<LabelPrintLine> lines = state.chosenLabelLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].product.id, u"a"_s);
    EXPECT_FALSE(lines[0].variant);
    EXPECT_EQ(lines[0].copies, 3);
    EXPECT_EQ(lines[1].product.id, u"b"_s);
    ASSERT_TRUE(lines[1].variant);
    EXPECT_EQ(lines[1].variant->id, u"b1"_s);
    EXPECT_EQ(lines[1].copies, 2);
}

TEST_F(LabelPrintStateTest, VariantsLoadedAgainKeepTheirChoices)
{
    state.setSelected(item(u"b|b1"_s), true);
    state.setCopies(item(u"b|b1"_s), 4);
    // The second call replaces the list: b2 and b3 vanish, b4 starts unselected with one copy, and
    // b1 is recognised by its key.
    state.setVariants(u"b"_s, {variant(u"b1"_s, u"111"_s), variant(u"b4"_s, u"444"_s)});
    EXPECT_EQ(keysOf(state.labelEntries()), (QStringList{u"a"_s, u"b"_s, u"b|b1"_s, u"b|b4"_s, u"c"_s}));
    EXPECT_TRUE(state.isSelected(item(u"b|b1"_s)));
    EXPECT_EQ(state.copies(item(u"b|b1"_s)), 4);
    EXPECT_FALSE(state.isSelected(item(u"b|b4"_s)));
    EXPECT_EQ(state.copies(item(u"b|b4"_s)), 1);
}

} // namespace
} // namespace zavod
