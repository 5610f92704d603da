/*
 * Drives VariationsEditorModel, the state behind editing a product's options and variants, without
 * a database. Changing the set of options or values makes the variant rows stale; regenerateRows
 * then rebuilds them, reusing stored rows by their values and setting aside those that no longer
 * fit. toDraft checks and parses the rows into what a save takes, and applySavedVariants feeds the
 * saved variants back so that the model counts as unchanged. Options and rows are addressed by
 * integer keys, so tests look a key up before they edit.
 */
#include "core/errors.h"
#include "core/translations.h"
#include "products/variations_editor_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

ProductOption option(const QString& name, const QStringList& values)
{
    ProductOption made;
    made.id = u"opt-"_s + name;
    made.name = name;
    made.values = values;
    return made;
}

ProductVariant variant(const QString& id, const QStringList& values, double stock, bool active = true)
{
    ProductVariant made;
    made.id = id;
    made.optionValues = values;
    made.name = joinOptionValues(values);
    // Amounts are in hundredths, so 500 is shown as 5.00 in a row's price text.
    made.salePrice = 500;
    made.costPrice = 200;
    made.stockQty = stock;
    made.isActive = active;
    return made;
}

QStringList names(const VariationsEditorModel& model, const QList<VariantRow>& rows)
{
    QStringList shown;
    for (const VariantRow& row : rows) {
        shown << model.displayName(row);
    }
    return shown;
}

QStringList ids(const QList<VariantRow>& rows)
{
    QStringList found;
    for (const VariantRow& row : rows) {
        // A dash marks a row that is not stored yet, so one list shows both which rows were reused
        // and where new ones fall.
        found << row.id.value_or(u"-"_s);
    }
    return found;
}

// Compares the name exactly, without trimming or folding case. A miss is recorded as a failure and
// gives -1, and the test runs on with that key.
int optionKey(const VariationsEditorModel& model, const QString& name)
{
    for (const OptionRow& row : model.optionRows()) {
        if (row.name == name) {
            return row.key;
        }
    }
    ADD_FAILURE() << "no option " << name.toStdString();
    return -1;
}

// Presets and messages are read in English whichever suite ran before.
class VariationsEditorModelTest : public ::testing::Test {
protected:
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
};

// Counts the model's change notices.
struct ChangeCount {
    // The connection lives as long as the model and captures this, so a counter must stay where it
    // was built and the model must not signal after the counter is gone.
    explicit ChangeCount(VariationsEditorModel& model)
    {
        QObject::connect(&model, &VariationsEditorModel::changed, &model, [this] { ++m_count; });
    }
    int count() const { return m_count; }

private:
    int m_count = 0;
};

// Size {S, M} × Color {Red, Blue}, all four stored with stock 1..4.
std::unique_ptr<VariationsEditorModel> storedSizeAndColor()
{
    // fromProduct returns a bare pointer that the caller owns, so it is wrapped at once.
    return std::unique_ptr<VariationsEditorModel>(VariationsEditorModel::fromProduct(
        {option(u"Size"_s, {u"S"_s, u"M"_s}), option(u"Color"_s, {u"Red"_s, u"Blue"_s})},
        {variant(u"v1"_s, {u"S"_s, u"Red"_s}, 1), variant(u"v2"_s, {u"S"_s, u"Blue"_s}, 2),
            variant(u"v3"_s, {u"M"_s, u"Red"_s}, 3), variant(u"v4"_s, {u"M"_s, u"Blue"_s}, 4)}));
}

TEST_F(VariationsEditorModelTest, GeneratesTheCombinationsFirstOptionSlowestAndNewRowsTakeTheDefaults)
{
    VariationsEditorModel model;
    ChangeCount changes(model);
    // " M " is trimmed, the empty value is dropped and "s" repeats "S" apart from case, so S and M
    // remain.
    ASSERT_TRUE(model.addOption(u" Size "_s, {u"S"_s, u" M "_s, u""_s, u"s"_s}));
    ASSERT_TRUE(model.addOption(u"Color"_s, {u"Red"_s, u"Blue"_s}));
    EXPECT_EQ(model.optionRows().first().name, u"Size"_s);
    EXPECT_EQ(model.optionRows().first().values, (QStringList{u"S"_s, u"M"_s}));
    EXPECT_TRUE(model.isStale());
    EXPECT_TRUE(model.dirty());

    EXPECT_EQ(model.regenerateRows(u" 7.50 "_s, u""_s), std::nullopt);
    EXPECT_EQ(names(model, model.variantRows()),
        (QStringList{u"S / Red"_s, u"S / Blue"_s, u"M / Red"_s, u"M / Blue"_s}));
    EXPECT_FALSE(model.isStale());
    // One notice for each addOption and one for the rebuild, 2 + 1.
    EXPECT_EQ(changes.count(), 3);
    const VariantRow& first = model.variantRows().first();
    EXPECT_EQ(first.priceText, u"7.50"_s);
    EXPECT_EQ(first.costText, u""_s);
    EXPECT_TRUE(first.active);
    EXPECT_FALSE(first.id);
    // Keys come from one counter shared by options and rows.
    EXPECT_EQ(model.optionRows()[1].key, 2);
    EXPECT_EQ(first.key, 3);

    // A name changes no combination: not stale, nothing to rebuild.
    model.setOptionName(model.optionRows()[1].key, u"Colour"_s);
    EXPECT_FALSE(model.isStale());
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(VariationsEditorModelTest, AThirdOptionKeepsTheStoredRowsAsItsFirstValue)
{
    auto model = storedSizeAndColor();
    EXPECT_TRUE(model->enabled());
    EXPECT_TRUE(model->hadStoredVariations());
    EXPECT_FALSE(model->dirty());
    EXPECT_EQ(model->variantRows().first().priceText, u"5.00"_s);
    // The stored rows have no material yet. Each takes the first value, Cotton, and keeps its id,
    // stock and price, while the Wool rows are new, have no id and start from the defaults 9 and
    // 1.
    ASSERT_TRUE(model->addOption(u"Material"_s, {u"Cotton"_s, u"Wool"_s}));
    EXPECT_EQ(model->regenerateRows(u"9"_s, u"1"_s), std::nullopt);

    EXPECT_EQ(names(*model, model->variantRows()),
        (QStringList{u"S / Red / Cotton"_s, u"S / Red / Wool"_s, u"S / Blue / Cotton"_s, u"S / Blue / Wool"_s,
            u"M / Red / Cotton"_s, u"M / Red / Wool"_s, u"M / Blue / Cotton"_s, u"M / Blue / Wool"_s}));
    EXPECT_EQ(ids(model->variantRows()),
        (QStringList{u"v1"_s, u"-"_s, u"v2"_s, u"-"_s, u"v3"_s, u"-"_s, u"v4"_s, u"-"_s}));
    EXPECT_EQ(model->variantRows()[2].stock, 2);
    EXPECT_EQ(model->variantRows()[2].priceText, u"5.00"_s);
    EXPECT_EQ(model->variantRows()[3].priceText, u"9"_s);
    EXPECT_TRUE(model->setAsideRows().isEmpty());
}

TEST_F(VariationsEditorModelTest, RemovingAnOptionSetsRowsAsideAndListsTheStockedOnesAsDropped)
{
    auto model = storedSizeAndColor();
    model->removeOption(optionKey(*model, u"Color"_s));
    EXPECT_TRUE(model->isStale());
    // Rows follow the options only once they are generated again.
    EXPECT_EQ(model->variantRows().size(), 4);
    EXPECT_TRUE(model->droppedRowsWithStock().isEmpty());

    EXPECT_EQ(model->regenerateRows(u"1"_s, u""_s), std::nullopt);
    // Without Color, v1 and v2 both come down to S, and v3 and v4 both to M. The first row of each
    // pair is kept and the other is set aside.
    EXPECT_EQ(ids(model->variantRows()), (QStringList{u"v1"_s, u"v3"_s}));
    EXPECT_EQ(names(*model, model->variantRows()), (QStringList{u"S"_s, u"M"_s}));
    EXPECT_EQ(ids(model->setAsideRows()), (QStringList{u"v2"_s, u"v4"_s}));
    const QList<VariantRow> dropped = model->droppedRowsWithStock();
    EXPECT_EQ(ids(dropped), (QStringList{u"v2"_s, u"v4"_s}));
    // The label keeps the values the row was entered with.
    EXPECT_EQ(VariationsEditorModel::droppedRowLabel(dropped.first()), u"S / Blue (2)"_s);
    // These two still describe the variants as stored, 1 + 2 + 3 + 4 = 10 in four active ones,
    // while totalStock counts the rows shown and active: v1 and v3, 1 + 3 = 4.
    EXPECT_EQ(model->activeVariantStockTotal(), 10);
    EXPECT_EQ(model->activeVariantCount(), 4);
    EXPECT_EQ(model->totalStock(), 4);

    // A shown stored row switched off is dropped too; one without stock is not.
    model->setRowActive(model->variantRows().first().key, false);
    EXPECT_EQ(ids(model->droppedRowsWithStock()), (QStringList{u"v1"_s, u"v2"_s, u"v4"_s}));
    EXPECT_EQ(model->totalStock(), 3);
    EXPECT_EQ(model->activeRowCount(), 1);
}

TEST_F(VariationsEditorModelTest, AValueRemovedAndAddedAgainBringsItsRowsBackAndRevivesStoredInactiveOnes)
{
    std::unique_ptr<VariationsEditorModel> model(
        VariationsEditorModel::fromProduct({option(u"Size"_s, {u"S"_s, u"L"_s})},
            {variant(u"s"_s, {u"S"_s}, 1), variant(u"l"_s, {u"L"_s}, 6),
                // Stored inactive with a value the option no longer has: set aside, to be revived.
                variant(u"xl"_s, {u"XL"_s}, 2, false)}));
    ASSERT_EQ(ids(model->setAsideRows()), (QStringList{u"xl"_s}));
    EXPECT_TRUE(model->setAsideRows().first().revive);
    const int size = optionKey(*model, u"Size"_s);

    model->removeValue(size, 1);
    ASSERT_EQ(model->regenerateRows(u"1"_s, u""_s), std::nullopt);
    EXPECT_EQ(ids(model->variantRows()), (QStringList{u"s"_s}));
    EXPECT_EQ(ids(model->setAsideRows()), (QStringList{u"l"_s, u"xl"_s}));

    // The typed text splits into two values, and "xl" later matches the stored "XL" because case
    // is ignored.
    EXPECT_EQ(model->addValues(size, u"L, xl"_s), 2);
    ASSERT_EQ(model->regenerateRows(u"1"_s, u""_s), std::nullopt);
    EXPECT_EQ(ids(model->variantRows()), (QStringList{u"s"_s, u"l"_s, u"xl"_s}));
    EXPECT_EQ(model->variantRows()[1].stock, 6);
    // The price is the one the row had before, not the default of 1 given to the rebuild.
    EXPECT_EQ(model->variantRows()[1].priceText, u"5.00"_s);
    const VariantRow& revived = model->variantRows()[2];
    // Revival switches the row on and uses up the revive flag, while storedActive stays false
    // because the variant was loaded as inactive and has not been saved since.
    EXPECT_TRUE(revived.active);
    EXPECT_FALSE(revived.revive);
    EXPECT_FALSE(revived.storedActive);
    // The row follows the option's spelling.
    EXPECT_EQ(model->displayName(revived), u"xl"_s);
    EXPECT_TRUE(model->setAsideRows().isEmpty());
}

TEST_F(VariationsEditorModelTest, LoadingShowsActiveVariantsFirstAndDropsActiveOnesThatDoNotFit)
{
    // Five stored variants meet one option with S and M. The inactive old-s would also fit S, but
    // the active s takes that place and old-s is set aside. XXL is no value of the option and pair
    // has two values for one option, so neither appears among the shown or the set-aside rows.
    std::unique_ptr<VariationsEditorModel> model(
        VariationsEditorModel::fromProduct({option(u"Size"_s, {u"S"_s, u"M"_s})},
            {variant(u"old-s"_s, {u"s"_s}, 0, false), variant(u"m"_s, {u"M"_s}, 1),
                variant(u"s"_s, {u" S "_s}, 2), variant(u"gone"_s, {u"XXL"_s}, 3),
                variant(u"pair"_s, {u"S"_s, u"M"_s}, 4)}));
    EXPECT_EQ(ids(model->variantRows()), (QStringList{u"m"_s, u"s"_s}));
    EXPECT_EQ(model->displayName(model->variantRows()[1]), u"S"_s);
    EXPECT_EQ(ids(model->setAsideRows()), (QStringList{u"old-s"_s}));
    // The shown m and s give 1 + 2; the 3 and 4 of the variants that do not fit are not counted.
    EXPECT_EQ(model->activeVariantStockTotal(), 3);

    std::unique_ptr<VariationsEditorModel> none(VariationsEditorModel::fromProduct({}, {}));
    EXPECT_FALSE(none->enabled());
    EXPECT_FALSE(none->hadStoredVariations());
}

TEST_F(VariationsEditorModelTest, RenamingAValueRespellsEveryRowWithoutMakingThemStale)
{
    auto model = storedSizeAndColor();
    const int color = optionKey(*model, u"Color"_s);
    // Rows v1 and v2 stay for Red and Blue, and v3 and v4 go aside, so the rename can be checked
    // on both lists.
    model->removeOption(optionKey(*model, u"Size"_s));
    ASSERT_EQ(model->regenerateRows(u"1"_s, u""_s), std::nullopt);
    ASSERT_EQ(ids(model->setAsideRows()), (QStringList{u"v3"_s, u"v4"_s}));

    EXPECT_EQ(model->renameValue(color, 0, u" Crimson "_s), std::nullopt);
    EXPECT_FALSE(model->isStale());
    EXPECT_TRUE(model->dirty());
    EXPECT_EQ(model->optionRow(color)->values, (QStringList{u"Crimson"_s, u"Blue"_s}));
    EXPECT_EQ(names(*model, model->variantRows()), (QStringList{u"Crimson"_s, u"Blue"_s}));
    // A set-aside row has to be respelled too, or it would no longer match its value when it is
    // wanted again.
    EXPECT_EQ(model->setAsideRows().first().valueFor(color), u"Crimson"_s);

    // Changing just the case of a value is no clash with itself, but "blue" clashes with the other
    // value. An index past the end, 5, is passed over without a message or a change.
    EXPECT_EQ(model->renameValue(color, 0, u"crimson"_s), std::nullopt);
    EXPECT_EQ(model->renameValue(color, 0, u"blue"_s), u"Option \"Color\" lists \"blue\" twice."_s);
    EXPECT_EQ(model->renameValue(color, 0, u"  "_s), u"Enter a value."_s);
    EXPECT_EQ(model->renameValue(color, 5, u"Green"_s), std::nullopt);
    EXPECT_EQ(model->optionRow(color)->values, (QStringList{u"crimson"_s, u"Blue"_s}));
}

TEST_F(VariationsEditorModelTest, TypedValuesSplitAtSeparatorsAndStopAtThirty)
{
    VariationsEditorModel model;
    const int size = model.addOption(u"Size"_s)->key;
    ChangeCount changes(model);
    EXPECT_EQ(model.addValues(size, u"XL, XXL; xl"_s), 2);
    // U+060C is the Arabic comma, and the line break separates as well. The blank pieces left
    // after the last separators are not counted.
    EXPECT_EQ(model.addValues(size, u"M\u060C L\n ,;"_s), 2);
    EXPECT_EQ(model.addValues(size, u"m"_s), 0);
    EXPECT_EQ(model.optionRow(size)->values, (QStringList{u"XL"_s, u"XXL"_s, u"M"_s, u"L"_s}));
    EXPECT_EQ(changes.count(), 2);

    QStringList many;
    for (int i = 0; i < 30; ++i) {
        many << QString::number(i);
    }
    // Four values are there already, so 26 of the 30 fit and four are left out.
    EXPECT_EQ(model.addValues(size, many.join(u',')), 26);
    EXPECT_EQ(model.optionRow(size)->values.size(), 30);
    EXPECT_EQ(model.addValues(size, u"31st"_s), 0);

    // The first value cannot move further up, so the first call changes nothing and the second
    // swaps XL with XXL.
    model.moveValue(size, 0, -1);
    model.moveValue(size, 0, +1);
    EXPECT_EQ(model.optionRow(size)->values.mid(0, 2), (QStringList{u"XXL"_s, u"XL"_s}));
}

TEST_F(VariationsEditorModelTest, OptionsStopAtFourAndPresetsMergeIntoTheirOption)
{
    VariationsEditorModel model;
    EXPECT_TRUE(model.applyPreset(VariationPreset::size));
    EXPECT_EQ(model.optionRows().first().name, u"Size"_s);
    EXPECT_EQ(model.optionRows().first().values, (QStringList{u"Small"_s, u"Medium"_s, u"Large"_s}));
    model.removeValue(model.optionRows().first().key, 1);
    for (const char16_t* name : {u"B", u"C", u"D"}) {
        ASSERT_TRUE(model.addOption(QString::fromUtf16(name), {u"x"_s}));
    }
    EXPECT_FALSE(model.addOption(u"E"_s));
    // Flavor would need a fifth option and is refused, while the size preset below still works
    // because its option exists already.
    EXPECT_FALSE(model.applyPreset(VariationPreset::flavor));
    const int revision = model.optionsRevision();
    EXPECT_TRUE(model.applyPreset(VariationPreset::size));
    // The missing value goes to the end, not back to its old place between the other two.
    EXPECT_EQ(model.optionRows().first().values, (QStringList{u"Small"_s, u"Large"_s, u"Medium"_s}));
    EXPECT_EQ(model.optionsRevision(), revision + 1);
    // Nothing missing: still the preset's option, nothing changes.
    EXPECT_TRUE(model.applyPreset(VariationPreset::size));
    EXPECT_EQ(model.optionsRevision(), revision + 1);

    const int first = model.optionRows().first().key;
    // Moving the first option up is no change and must not raise the revision; moving it down puts
    // it at index 1.
    model.moveOption(first, -1);
    EXPECT_EQ(model.optionsRevision(), revision + 1);
    model.moveOption(first, +1);
    EXPECT_EQ(model.optionRows()[1].key, first);
}

TEST_F(VariationsEditorModelTest, MoreThanThreeHundredCombinationsAreRefusedAndTheRowsStay)
{
    VariationsEditorModel model;
    // Four options of four values give 4 × 4 × 4 × 4 = 256 rows, still under the limit of 300.
    const int a = model.addOption(u"A"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s})->key;
    for (const char16_t* name : {u"B", u"C", u"D"}) {
        model.addOption(QString::fromUtf16(name), {u"1"_s, u"2"_s, u"3"_s, u"4"_s});
    }
    ASSERT_EQ(model.regenerateRows(u"1"_s, u""_s), std::nullopt);
    EXPECT_EQ(model.variantRows().size(), 256);
    const QList<VariantRow> before = model.variantRows();

    // The loop runs over a copy, because addValues changes the model's own list. With five values
    // each, the count is 5 × 5 × 5 × 5 = 625.
    for (const OptionRow& row : QList<OptionRow>(model.optionRows())) {
        model.addValues(row.key, u"5"_s);
    }
    EXPECT_EQ(model.regenerateRows(u"1"_s, u""_s), u"A product can have at most 300 variants."_s);
    // A refused rebuild leaves the old rows in place, and the model stays stale because they do
    // not match the options.
    EXPECT_EQ(model.variantRows(), before);
    EXPECT_TRUE(model.isStale());

    EXPECT_FALSE(model.addOption(u"E"_s));
    model.removeOption(a);
    model.removeOption(model.optionRows().first().key);
    model.removeOption(model.optionRows().first().key);
    model.removeOption(model.optionRows().first().key);
    model.addOption(u""_s);
    // An option without a name is shown as … in the message, and its lack of values is what stops
    // the rebuild, not the missing name.
    EXPECT_EQ(model.regenerateRows(u""_s, u""_s), u"Option \"…\" needs at least one value."_s);
    VariationsEditorModel empty;
    EXPECT_EQ(empty.regenerateRows(u""_s, u""_s), u"Add at least one option (for example Size or Flavor)."_s);
}

// A model with one option Size {S, M} and its two rows, made ready to fail in one way.
struct DraftCase {
    const char* what;
    // The two numbers are the keys of the rows, not their indexes; failingRow below is an index.
    std::function<void(VariationsEditorModel&, int s, int m)> arrange;
    QString message; // empty: the draft is made
    int failingRow; // 0 = S, 1 = M, -1 = none
};

TEST_F(VariationsEditorModelTest, ToDraftReportsTheFirstFaultInOrderAndMarksItsRow)
{
    using Texts = VariationsEditorModel::RowTexts;
    // Each case starts from a model that would pass. An unset field of Texts leaves that text of
    // the row alone, while an empty string clears it, so a case can spoil the cost and keep the
    // price of 2.50. The expected messages also show that the price of a row is checked before its
    // cost.
    const DraftCase cases[] = {
        {"valid", [](auto&, int, int) {}, {}, -1},
        {"no options", [](auto& m, int, int) { m.removeOption(m.optionRows().first().key); },
            u"Add at least one option (for example Size or Flavor)."_s, -1},
        {"unnamed option", [](auto& m, int, int) { m.setOptionName(m.optionRows().first().key, u" "_s); },
            u"Every option needs a name."_s, -1},
        {"option twice", [](auto& m, int, int) { m.addOption(u"size "_s, {u"x"_s}); },
            u"Option \"size\" is listed twice."_s, -1},
        {"option without values", [](auto& m, int, int) { m.addOption(u"Color"_s); },
            u"Option \"Color\" needs at least one value."_s, -1},
        {"empty price before a bad cost",
            [](auto& m, int s, int) {
                m.updateRowTexts(s, Texts{u""_s, u"x"_s, {}, {}});
            },
            u"Variant \"S\": enter a valid sale price."_s, 0},
        {"negative price",
            [](auto& m, int, int r) {
                m.updateRowTexts(r, Texts{u"-1"_s, {}, {}, {}});
            },
            u"Variant \"M\": enter a valid sale price."_s, 1},
        {"bad cost",
            [](auto& m, int s, int) {
                m.updateRowTexts(s, Texts{{}, u"abc"_s, {}, {}});
            },
            u"Variant \"S\": enter a valid cost."_s, 0},
        {"bad initial stock",
            [](auto& m, int, int r) {
                m.updateRowTexts(r, Texts{{}, {}, {}, u"-2"_s});
            },
            u"Variant \"M\": enter a valid initial stock."_s, 1},
        {"three-letter code", [](auto& m, int s, int) { m.setRowBarcode(s, u"ABC"_s); },
            u"Variant \"S\": Barcode must be 4-32 letters, digits or dashes"_s, 0},
        {"inner space", [](auto& m, int s, int) { m.setRowBarcode(s, u"12 345"_s); },
            u"Variant \"S\": Barcode must be 4-32 letters, digits or dashes"_s, 0},
        {"product's own code", [](auto& m, int, int r) { m.setRowBarcode(r, u" 99887766 "_s); },
            u"Barcode \"99887766\" is the product's own barcode — give the variant another one."_s, 1},
        {"code twice",
            [](auto& m, int s, int r) {
                m.setRowBarcode(s, u"12345"_s);
                m.setRowBarcode(r, u" 12345 "_s);
            },
            u"Barcode \"12345\" is used by two variants."_s, 1},
        {"codes differing in case",
            [](auto& m, int s, int r) {
                // Barcodes are compared with their case, unlike option values, so this draft
                // passes.
                m.setRowBarcode(s, u"abcd"_s);
                m.setRowBarcode(r, u"ABCD"_s);
            },
            {}, -1},
        {"all switched off after every row passed",
            [](auto& m, int s, int r) {
                m.setRowActive(s, false);
                m.setRowActive(r, false);
            },
            u"At least one variant must be active."_s, -1},
    };
    for (const DraftCase& c : cases) {
        SCOPED_TRACE(c.what);
        VariationsEditorModel model;
        model.addOption(u"Size"_s, {u"S"_s, u"M"_s});
        ASSERT_EQ(model.regenerateRows(u"2.50"_s, u""_s), std::nullopt);
        const int s = model.variantRows()[0].key;
        const int m = model.variantRows()[1].key;
        model.updateRowTexts(m, VariationsEditorModel::RowTexts{{}, u"1"_s, {}, u"3"_s});
        c.arrange(model, s, m);
        if (c.message.isEmpty()) {
            const VariationsDraft draft = model.toDraft(u"99887766"_s);
            ASSERT_EQ(draft.variants.size(), 2);
            EXPECT_EQ(draft.options.first().name, u"Size"_s);
            EXPECT_EQ(draft.options.first().id, u""_s);
            continue;
        }
        try {
            model.toDraft(u"99887766"_s);
            ADD_FAILURE() << "no refusal";
        } catch (const ValidationException& error) {
            EXPECT_EQ(error.message(), c.message);
        }
        // Exactly the failing row may carry a mark; with -1 no index matches, so both rows have to
        // be unmarked.
        for (int i = 0; i < model.variantRows().size(); ++i) {
            EXPECT_EQ(model.variantRows()[i].error.has_value(), i == c.failingRow) << "row " << i;
        }
    }
}

TEST_F(VariationsEditorModelTest, TheDraftCarriesParsedRowsAndEditsClearAnErrorMark)
{
    std::unique_ptr<VariationsEditorModel> model(
        VariationsEditorModel::fromProduct({option(u"Size"_s, {u"S"_s})}, {variant(u"v1"_s, {u"s"_s}, 4)}));
    const int size = optionKey(*model, u"Size"_s);
    model->addValues(size, u"M"_s);
    ASSERT_EQ(model->regenerateRows(u"3"_s, u""_s), std::nullopt);
    const int stored = model->variantRows()[0].key;
    const int added = model->variantRows()[1].key;
    // A stored row's typed initial stock counts for nothing.
    model->updateRowTexts(stored, VariationsEditorModel::RowTexts{{}, {}, {}, u"oops"_s});
    // U+0662 is the Arabic-Indic digit two, so the initial stock reads as 2.5.
    model->updateRowTexts(
        added, VariationsEditorModel::RowTexts{u"4.25"_s, u""_s, u" 5555 "_s, u"\u0662.5"_s});
    // 4 stored on v1 plus 2.5 typed for the new row; the unreadable text on the stored row adds
    // nothing and does not stop the draft.
    EXPECT_EQ(model->totalStock(), 6.5);

    const VariationsDraft draft = model->toDraft(std::nullopt);
    ASSERT_EQ(draft.variants.size(), 2);
    EXPECT_EQ(draft.variants[0].id, u"v1"_s);
    EXPECT_EQ(draft.variants[0].optionValues, QStringList{u"S"_s});
    // Texts become hundredths again: 5.00 gives 500 and 4.25 gives 425, and an empty cost counts
    // as 0.
    EXPECT_EQ(draft.variants[0].salePrice, 500);
    EXPECT_EQ(draft.variants[0].initialStock, 0);
    EXPECT_EQ(draft.variants[1].id, std::nullopt);
    EXPECT_EQ(draft.variants[1].salePrice, 425);
    EXPECT_EQ(draft.variants[1].costPrice, 0);
    EXPECT_EQ(draft.variants[1].barcode, u"5555"_s);
    EXPECT_EQ(draft.variants[1].initialStock, 2.5);
    EXPECT_EQ(draft.options, (QList<ProductOption>{ProductOption{{}, {}, u"Size"_s, {u"S"_s, u"M"_s}, 0}}));

    model->updateRowTexts(added, VariationsEditorModel::RowTexts{u""_s, {}, {}, {}});
    EXPECT_THROW(model->toDraft(std::nullopt), ValidationException);
    EXPECT_TRUE(model->variantRow(added)->error);
    // Switching the row keeps the mark; an edit clears it.
    model->setRowActive(added, false);
    EXPECT_TRUE(model->variantRow(added)->error);
    // The defaults are trimmed and replace the texts of both rows, the stored one included, and
    // this counts as an edit that clears the mark.
    model->applyDefaultsToAll(u" 6 "_s, u" 2 "_s);
    EXPECT_FALSE(model->variantRow(added)->error);
    EXPECT_EQ(model->variantRow(stored)->priceText, u"6"_s);
    EXPECT_EQ(model->variantRow(stored)->costText, u"2"_s);
}

TEST_F(VariationsEditorModelTest, SavedVariantsGiveTheRowsTheirIdsAndMakeTheModelCurrent)
{
    auto model = storedSizeAndColor();
    model->removeOption(optionKey(*model, u"Color"_s));
    ASSERT_EQ(model->regenerateRows(u"1"_s, u""_s), std::nullopt);
    // The row for L is new, so it has no id and the 7 typed below is its initial stock.
    model->addValues(optionKey(*model, u"Size"_s), u"L"_s);
    ASSERT_EQ(model->regenerateRows(u"1"_s, u""_s), std::nullopt);
    model->updateRowTexts(model->variantRows()[2].key, VariationsEditorModel::RowTexts{{}, {}, {}, u"7"_s});
    ASSERT_TRUE(model->dirty());

    // The new row has no id to go by, so it is matched by its value, and "l" must find L with case
    // ignored. v2 and v4 come back inactive, as a save leaves variants that were not in its
    // drafts.
    model->applySavedVariants({variant(u"v1"_s, {u"S"_s}, 1), variant(u"v3"_s, {u"M"_s}, 3),
        variant(u"new-l"_s, {u"l"_s}, 7), variant(u"v2"_s, {u"S"_s, u"Blue"_s}, 2, false),
        variant(u"v4"_s, {u"M"_s, u"Blue"_s}, 4, false)});
    EXPECT_EQ(ids(model->variantRows()), (QStringList{u"v1"_s, u"v3"_s, u"new-l"_s}));
    const VariantRow& added = model->variantRows()[2];
    EXPECT_EQ(added.stock, 7);
    EXPECT_TRUE(added.storedActive);
    // The 7 is now stored stock, so the typed initial stock has done its work and is cleared.
    EXPECT_EQ(added.initialStockText, u""_s);
    EXPECT_FALSE(model->dirty());
    EXPECT_FALSE(model->isStale());
    EXPECT_TRUE(model->hadStoredVariations());
    // The rows left out are stored inactive now: no longer counted, no longer dropped.
    EXPECT_EQ(model->activeVariantCount(), 3);
    EXPECT_TRUE(model->droppedRowsWithStock().isEmpty());
}

TEST_F(VariationsEditorModelTest, PresetsHaveNamesAndTranslatedValuesInTheirOrder)
{
    const std::pair<VariationPreset, QString> texts[] = {
        {VariationPreset::size, u"VariationPreset.size"_s},
        {VariationPreset::portion, u"VariationPreset.portion"_s},
        {VariationPreset::weight, u"VariationPreset.weight"_s},
        {VariationPreset::flavor, u"VariationPreset.flavor"_s},
        {VariationPreset::pieces, u"VariationPreset.pieces"_s},
    };
    int i = 0;
    for (const auto& [preset, text] : texts) {
        // The index runs beside the table, so the order of kVariationPresets is checked along with
        // the texts.
        EXPECT_EQ(kVariationPresets[i++], preset);
        EXPECT_EQ(variationPresetText(preset), text);
    }
    EXPECT_EQ(presetValues(VariationPreset::weight), (QStringList{u"250 g"_s, u"500 g"_s, u"1 kg"_s}));
    EXPECT_EQ(presetOptionName(VariationPreset::pieces), u"Pieces"_s);
    EXPECT_EQ(normalizeVariationText(u"  LaRGe "_s), u"large"_s);
}

} // namespace
} // namespace zavod
