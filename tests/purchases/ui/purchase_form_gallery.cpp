/*
 * Puts the purchase form into four telling states and saves a picture of each, once per language
 * and brightness. SetUp applies the look and adds the same products, variants and suppliers each
 * time, so the pictures differ only in look. Most tests start from filledForm(), which leaves
 * three lines on the form, and then add what their picture is about. Almost nothing is asserted
 * beyond the picture being written, so a wait that runs out shows in the picture rather than as a
 * failure.
 */
#include "core/ui/confirm_dialog.h"
#include "core/ui/labeled_field.h"
#include "core/ui/search_field.h"
#include "purchases/ui/purchase_form_ui_fixture.h"
#include "purchases/ui/purchase_line_number_field.h"
#include "purchases/ui/purchase_lines_table.h"
#include "purchases/ui/purchase_product_picker.h"
#include "purchases/ui/purchase_variant_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

// Pictures of the purchase form for a person to look at, written to /tmp/zavod_purchase_form/.
// A program of its own, built with the suites but not run by CTest:
// build/asan/tests/purchases/ui/purchase_form_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_purchase_form"_s;

class PurchaseFormGallery : public test::PurchaseFormUiTest,
                            public ::testing::WithParamInterface<std::tuple<const char*, ThemeBrightness>> {
public:
    void SetUp() override
    {
        // Has to come first: the base sets the light English look and creates the window, which
        // the lines below then change.
        PurchaseFormUiTest::SetUp();
        QDir().mkpath(kFolder);
        test::useLook(std::get<1>(GetParam()), language());
        resizeWindow(QSize(1280, 800));
        tea = addProduct(u"Green tea 100 g"_s, 1250, u"6221000000017"_s);
        rice = addProduct(u"\u0623\u0631\u0632 \u0645\u0635\u0631\u064A 1 \u0643\u062C\u0645"_s, 3200);
        shirt = addProduct(u"Cotton shirt"_s, 0);
        // Ten variants in two runs of five sizes. For i = 6 the size is at 6 % 5 = 1, so the name
        // is "M / Red" and the cost 4500 + 600 = 5100. Only i = 2, "L / Blue", gets a barcode, the
        // one the searches below look for.
        for (int i = 0; i < 10; ++i) {
            const QString name = QStringList{u"S"_s, u"M"_s, u"L"_s, u"XL"_s, u"XXL"_s}.at(i % 5)
                + (i < 5 ? u" / Blue"_s : u" / Red"_s);
            variants.append(addVariant(shirt.id, name, 4500 + 100 * i,
                i == 2 ? std::optional(u"6221000000024"_s) : std::nullopt, true, i));
        }
        addSupplier(u"Nile Wholesale"_s);
        addSupplier(u"\u0645\u0624\u0633\u0633\u0629 \u0627\u0644\u0646\u0648\u0631"_s);
    }

    QString language() const { return QString::fromLatin1(std::get<0>(GetParam())); }
    // The end of the file name, such as "ar_dark", which keeps the four runs from overwriting each
    // other's pictures.
    QString look() const
    {
        return language() + (std::get<1>(GetParam()) == ThemeBrightness::dark ? u"_dark"_s : u"_light"_s);
    }

    void save(const QString& name)
    {
        test::drainEvents();
        const QString path = kFolder + u'/' + name + u'_' + look() + u".png"_s;
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    // Waits for the search of `text` to list something.
    void search(PurchaseFormDialog* form, const QString& text)
    {
        // Set rather than typed: the test keyboard has no Arabic letters.
        form->picker()->field()->setText(text);
        // Rows alone do not end the wait, since some may be listed while a search is still
        // running.
        test::waitFor(
            [&] { return form->picker()->rowCount() > 0 && !form->picker()->search().isSearching(); });
        test::drainEvents();
    }

    void pickRow(PurchaseFormDialog* form, int row)
    {
        QTest::mouseClick(form->picker()->row(row), Qt::LeftButton);
        test::drainEvents();
    }

    // Opens a form with three lines: the variant found by its barcode, the tea and the rice. The
    // second line is set to 12, and the form is returned once the suppliers have loaded, so a test
    // can choose one straight away.
    PurchaseFormDialog* filledForm()
    {
        PurchaseFormDialog* form = openForm(PurchaseFormSources::of(&controller()));
        search(form, u"6221000000024"_s); // a variant's barcode
        pickRow(form, 0);
        search(form, u"Green"_s);
        pickRow(form, 0);
        search(form, u"\u0623\u0631\u0632"_s);
        pickRow(form, 0);
        // The line at index 1 is used next, so the lines must all be there first.
        test::waitFor([&] { return form->state().draft().lines.size() == 3; });
        // setText does not emit textEdited as typing does, so the state is given the same text by
        // hand on the next line.
        form->lines()->qtyField(form->lines()->rowKeys().at(1))->edit()->setText(u"12"_s);
        form->state().setLineQtyText(form->lines()->rowKeys().at(1), u"12"_s);
        // The two suppliers from SetUp and one entry ahead of them.
        test::waitFor([&] { return form->supplierChoice()->count() == 3; });
        return form;
    }

    Product tea;
    Product rice;
    Product shirt;
    // The ids in the order of creation, so index 1 is "M / Blue" and index 3 is "XL / Blue".
    QStringList variants;
};

TEST_P(PurchaseFormGallery, FormWithLines)
{
    PurchaseFormDialog* form = filledForm();
    form->supplierChoice()->setCurrentIndex(1);
    Q_EMIT form->supplierChoice()->activated(1);
    QTest::keyClicks(form->invoiceField()->lineEdit(), u"INV-2291"_s);
    QTest::keyClicks(form->discountField()->lineEdit(), u"5"_s);
    QTest::keyClicks(form->paymentField()->lineEdit(), u"100"_s);
    save(u"form_lines"_s);
}

TEST_P(PurchaseFormGallery, ResultsWithAVariantMatch)
{
    PurchaseFormDialog* form = filledForm();
    // Nothing is picked this time, so the result list is still showing when the picture is taken.
    search(form, u"6221000000024"_s);
    save(u"form_results"_s);
}

TEST_P(PurchaseFormGallery, VariantDialogFilteredWithMixedSelectAll)
{
    PurchaseFormDialog* form = openForm(PurchaseFormSources::of(&controller()));
    search(form, u"Cotton"_s);
    QTest::mouseClick(form->picker()->row(0), Qt::LeftButton);
    PurchaseVariantDialog* chooser = nullptr;
    test::waitFor([&] {
        chooser = openDialog<PurchaseVariantDialog>();
        return chooser && !chooser->showsLoading();
    });
    // Leaves the five blue variants in view. Ticking two of the five then puts the select-all box
    // in its mixed state.
    QTest::keyClicks(chooser->filterField(), u"blue"_s);
    QTest::mouseClick(chooser->rowBox(variants.at(1)), Qt::LeftButton);
    QTest::mouseClick(chooser->rowBox(variants.at(3)), Qt::LeftButton);
    save(u"variant_dialog"_s);
    chooser->reject();
}

TEST_P(PurchaseFormGallery, WalkInQuestion)
{
    PurchaseFormDialog* form = filledForm();
    // A payment below the total with no supplier chosen is what makes the form ask before it
    // records.
    QTest::keyClicks(form->paymentField()->lineEdit(), u"20"_s);
    // The fixture's dialogs only note the request, so a real ConfirmDialog is built from it here
    // for the picture. It is deleted at the end of the hook, so it does not stay over the window.
    dialogs().whileConfirming = [this] {
        auto* question = new ConfirmDialog(dialogs().confirmRequests.last(), IconGlyph::warning, window());
        question->show();
        test::drainEvents();
        save(u"walk_in_question"_s);
        delete question;
    };
    form->record();
    // A request on the list shows that record() got as far as asking.
    test::waitFor([&] { return !dialogs().confirmRequests.isEmpty(); });
    test::drainEvents();
}

// Two languages by two brightnesses make four looks, and with one picture per test sixteen files.
INSTANTIATE_TEST_SUITE_P(Looks, PurchaseFormGallery,
    ::testing::Combine(
        ::testing::Values("en", "ar"), ::testing::Values(ThemeBrightness::light, ThemeBrightness::dark)));

} // namespace
} // namespace zavod
