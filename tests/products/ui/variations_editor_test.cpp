/*
 * Drives the variations part of the product form with clicks and key presses, then checks both the
 * model behind it and the widgets on screen. The tests open a form, add options with values and
 * have variant rows generated from them, or open a product whose rows are already stored. Options
 * reach the rows only when generation runs, so the note, the row list, the summary and the form's
 * total stock are checked around that step. Each test ends by rejecting its form.
 */
#include "../product_form_fixture.h"
#include "core/ui/app_button.h"
#include "core/ui/filter_chip.h"
#include "core/ui/labeled_field.h"
#include "core/ui/settings_blocks.h"
#include "core/ui/theme.h"
#include "products/product_form_state.h"
#include "products/products_controller.h"
#include "products/ui/form_hint_note.h"
#include "products/ui/option_row_editor.h"
#include "products/ui/option_value_input.h"
#include "products/ui/product_form_dialog.h"
#include "products/ui/small_tag_chip.h"
#include "products/ui/variant_row_editor.h"
#include "products/ui/variations_editor.h"
#include "products/variations_editor_model.h"
#include "products_ui_fixture.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class VariationsEditorTest : public test::ProductsUiTest {
public:
    void SetUp() override
    {
        ProductsUiTest::SetUp();
        test::registerProductFormServices();
        signInAsOwner();
    }

    // The wait matters because the checks on visibility and width need a shown form. A timeout is
    // recorded without stopping the test, since the fatal ASSERT macros can't be used in a
    // function that returns a value.
    ProductFormDialog* openForm(std::optional<Product> product = std::nullopt)
    {
        auto* form = new ProductFormDialog(&controller(), std::move(product), window());
        FormDialog::present(form);
        EXPECT_TRUE(test::waitFor([form] { return form->isVisible(); }));
        return form;
    }

    // Dereferenced unchecked, so the form's state must have a variations model. It is already used
    // while waiting for the switch to take effect, to poll enabled().
    static VariationsEditorModel& model(ProductFormDialog* form) { return *form->state().variations(); }
};

TEST_F(VariationsEditorTest, TheSwitchWidensTheFormAndTurnsTheFieldsIntoDefaults)
{
    ProductFormDialog* form = openForm();
    VariationsEditor* editor = form->variationsEditor();
    EXPECT_FALSE(editor->showsContent());
    EXPECT_TRUE(form->openingStockField()->isVisible());
    // Measured before the click because the widening is checked against it: a form 600 wide has to
    // end up wider than 900.
    const int narrow = form->width();

    QTest::mouseClick(editor->toggle(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return model(form).enabled(); }));
    EXPECT_TRUE(editor->showsContent());
    EXPECT_GT(form->width(), narrow + 300);
    EXPECT_FALSE(form->openingStockField()->isVisible());
    EXPECT_TRUE(form->totalStockField()->isVisible());
    EXPECT_EQ(form->totalStockField()->text(), u"\u20660\u2069 pcs"_s);
    // Nothing to generate from yet.
    EXPECT_FALSE(editor->generateButton()->isEnabled());
    EXPECT_FALSE(editor->variantsTable()->isVisible());

    for (int i = 0; i < 4; ++i) {
        editor->addOptionButton()->click();
    }
    EXPECT_EQ(editor->optionEditors().size(), 4);
    EXPECT_FALSE(editor->addOptionButton()->isEnabled());
    EXPECT_TRUE(editor->maxOptionsLabel()->isVisible());
    // Four unnamed options reach the limit, and a preset would need a fifth.
    for (FilterChip* chip : editor->presetChips()) {
        EXPECT_FALSE(chip->isEnabled()) << chip->text().toStdString();
    }
    // An option carrying a preset's name keeps that chip usable: it only adds the missing values.
    QTest::keyClicks(editor->optionEditors().first()->nameField(), u"size"_s);
    ASSERT_EQ(model(form).optionRows().first().name, u"size"_s);
    model(form).addValues(model(form).optionRows().first().key, u"Small"_s);
    EXPECT_TRUE(editor->presetChips().first()->isEnabled());
    // The lower-case "size" matches the first preset, so the click merges into that option: Small
    // is there already and isn't repeated, Medium and Large follow it.
    editor->presetChips().first()->click();
    EXPECT_EQ(model(form).optionRows().first().values, (QStringList{u"Small"_s, u"Medium"_s, u"Large"_s}));
    form->reject();
}

TEST_F(VariationsEditorTest, AValueStillBeingTypedIsPartOfTheGeneratedRows)
{
    ProductFormDialog* form = openForm();
    VariationsEditor* editor = form->variationsEditor();
    // Generated rows start with the form's sale price, which is why the row for M is expected to
    // show 4.
    form->state().salePriceText = u"4"_s;
    QTest::mouseClick(editor->toggle(), Qt::LeftButton);
    editor->addOptionButton()->click();
    OptionRowEditor* option = editor->optionEditors().first();
    QTest::keyClicks(option->nameField(), u"Size"_s);
    // A pasted list goes in at once.
    option->valueField()->setFocus();
    QTest::keyClicks(option->valueField(), u"S,"_s);
    EXPECT_EQ(model(form).optionRows().first().values, QStringList{u"S"_s});
    EXPECT_TRUE(option->valueField()->text().isEmpty());
    ASSERT_TRUE(editor->generateNote()->isVisible());
    EXPECT_FALSE(editor->generateNote()->isWarning());

    // No comma follows M, so it is still only text in the field when the button is clicked.
    // Generating has to take it in first; with S alone there would be one row and the wait for two
    // would time out.
    QTest::keyClicks(option->valueField(), u"M"_s);
    editor->generateButton()->click();
    // A row added to the shown list appears a turn of the event loop later.
    ASSERT_TRUE(test::waitFor(
        [&] { return editor->rowEditors().size() == 2 && editor->rowEditors()[1]->isVisible(); }));
    EXPECT_EQ(editor->rowEditors()[1]->nameLabel()->text(), u"M"_s);
    EXPECT_EQ(editor->rowEditors()[1]->priceField()->text(), u"4"_s);
    EXPECT_TRUE(editor->rowEditors()[1]->isStriped());
    EXPECT_FALSE(editor->rowEditors()[0]->isStriped());
    EXPECT_TRUE(editor->rowEditors()[0]->newTag()->isVisible());
    EXPECT_TRUE(editor->rowEditors()[0]->initialStockField()->isVisible());
    EXPECT_FALSE(editor->generateNote()->isVisible());

    // Options changed after the rows were made: the warning until they are generated again.
    model(form).addValues(model(form).optionRows().first().key, u"L"_s);
    EXPECT_TRUE(editor->generateNote()->isVisible());
    EXPECT_TRUE(editor->generateNote()->isWarning());
    // A name alone changes no combination.
    ASSERT_EQ(model(form).regenerateRows(u"4"_s, u""_s), std::nullopt);
    QTest::keyClicks(option->nameField(), u"s"_s);
    EXPECT_FALSE(editor->generateNote()->isVisible());
    form->reject();
}

TEST_F(VariationsEditorTest, TheListShowsSevenRowsAtATimeAndTheSummaryCountsThem)
{
    ProductFormDialog* form = openForm();
    VariationsEditor* editor = form->variationsEditor();
    QTest::mouseClick(editor->toggle(), Qt::LeftButton);
    const std::pair<QStringList, int> cases[] = {
        {{u"1"_s, u"2"_s, u"3"_s}, 3},
        {{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s, u"12"_s},
            7},
    };
    for (const auto& [values, shown] : cases) {
        // Loops over a copy because removeOption changes the model's own list. Without the removal
        // the second case would combine both options into 3 x 12 = 36 rows, not 12.
        for (const OptionRow& row : QList<OptionRow>(model(form).optionRows())) {
            model(form).removeOption(row.key);
        }
        model(form).addOption(u"N"_s, values);
        ASSERT_EQ(model(form).regenerateRows(u"1"_s, u""_s), std::nullopt);
        EXPECT_EQ(editor->rowEditors().size(), values.size());
        // The height stops growing at seven rows: 3 values give 3 x kHeight + 4, while 12 give 7 x
        // kHeight + 4 although all 12 row editors exist.
        EXPECT_EQ(editor->variantsList()->maximumHeight(), shown * VariantRowEditor::kHeight + 4);
    }
    // The loop leaves the 12 rows of its last case. One gets a stock of 2.5 and another is turned
    // off, hence 11 active and a total of 2.5.
    model(form).updateRowTexts(
        model(form).variantRows()[0].key, VariationsEditorModel::RowTexts{{}, {}, {}, u"2.5"_s});
    model(form).setRowActive(model(form).variantRows()[1].key, false);
    EXPECT_EQ(
        editor->summaryLabel()->text(), u"12 variants · Active: 11 · Total stock: \u20662.5\u2069 pcs"_s);
    EXPECT_EQ(form->totalStockField()->text(), u"\u20662.5\u2069 pcs"_s);
    form->reject();
}

TEST_F(VariationsEditorTest, AStoredProductShowsItsStockAndATurnedOffSwitchAsksFirst)
{
    Product mug = addProduct(u"Mug"_s, 0);
    {
        // Saves Red without stock and Blue with 5 through a separate form state, which is gone
        // before the dialog opens. The rows the dialog shows therefore have to come from storage.
        ProductFormState state(controller().productFormActions(), mug);
        test::await(state.toggleVariations(true));
        state.variations()->addOption(u"Color"_s, {u"Red"_s, u"Blue"_s});
        ASSERT_TRUE(state.variations()->regenerateRows(u"2"_s, u""_s) == std::nullopt);
        state.variations()->updateRowTexts(
            state.variations()->variantRows()[1].key, VariationsEditorModel::RowTexts{{}, {}, {}, u"5"_s});
        ASSERT_TRUE(test::await(state.save()));
    }
    // This copy was taken before the save, so it is flagged by hand before it goes to the form.
    mug.hasVariants = true;
    ProductFormDialog* form = openForm(mug);
    VariationsEditor* editor = form->variationsEditor();
    ASSERT_TRUE(test::waitFor([&] { return editor->rowEditors().size() == 2; }));
    VariantRowEditor* red = editor->rowEditors()[0];
    EXPECT_FALSE(red->newTag()->isVisible());
    EXPECT_FALSE(red->initialStockField()->isVisible());
    EXPECT_EQ(red->stockLabel()->text(), u"\u20660\u2069"_s);
    // A stored variant with no stock left has its number drawn in the theme's error colour.
    EXPECT_EQ(red->stockLabel()->palette().color(QPalette::WindowText), activeTheme().scheme.error);
    EXPECT_EQ(editor->rowEditors()[1]->stockLabel()->text(), u"\u20665\u2069"_s);
    EXPECT_FALSE(editor->stockNote()->isVisible());

    // Queued before the click, because the click is what leads to the question; false refuses it.
    dialogs().confirmAnswers.enqueue(false);
    QTest::mouseClick(editor->toggle(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return dialogs().confirmRequests.size() == 1; }));
    // A recorded request only proves that the question was asked. Draining the events lets the
    // refusal be handled before the switch and the content are checked to be still on.
    test::drainEvents();
    EXPECT_TRUE(editor->toggle()->isChecked());
    EXPECT_TRUE(editor->showsContent());
    form->reject();
}

} // namespace
} // namespace zavod
