/*
 * Saves pictures of the product form in English and Arabic: a new form, its field errors, its
 * state after a further submit, an edit form and the variations section. The tests mostly write to
 * the form's state rather than typing, then submit or save and take a picture with the open
 * dialogs included. One test follows variations through a store and a second form, so its steps
 * depend on what the earlier ones left in the database. A dialog is rejected and the events are
 * drained before the next one opens, which keeps it out of later pictures.
 */
#include "../product_form_fixture.h"
#include "core/clock.h"
#include "core/ui/labeled_field.h"
#include "data/database_service.h"
#include "products/product_form_state.h"
#include "products/product_image_service.h"
#include "products/products_controller.h"
#include "products/ui/product_form_dialog.h"
#include "products/ui/products_page.h"
#include "products/ui/variations_editor.h"
#include "products/variations_editor_model.h"
#include "products_ui_fixture.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

// Pictures of the product form for a person to look at, written to /tmp/zavod_products/. A
// program of its own, built with the suites but not run by CTest:
// build/dev/tests/products/ui/product_form_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_products"_s;

class ProductFormGallery : public test::ProductsUiTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        ProductsUiTest::SetUp();
        QDir().mkpath(kFolder);
        // The language is set before the services are registered and before any widget is built,
        // so that texts are made in the right language from the start.
        test::useLook(ThemeBrightness::light, language());
        m_services = test::registerProductFormServices();
        signInAsOwner();
    }

    QString language() const { return QString::fromLatin1(GetParam()); }

    void save(const QString& name)
    {
        test::drainEvents();
        const QString path = kFolder + u'/' + name + u'_' + language() + u".png"_s;
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    test::ProductFormServices m_services;
};

TEST_P(ProductFormGallery, ProductForm)
{
    addCategory(u"Drinks"_s);
    const Category bakery = addCategory(u"Bakery"_s);
    Product product
        = addProduct(u"Sourdough loaf"_s, 14, u"2012345678906"_s, today().addDays(3), true, bakery.id);
    // The picture is written to the test's home folder and imported through the image service, and
    // the path that service returns is what the product stores.
    const QString picture
        = test::await(m_services.images->importFromPath(test::writePictureFile(homePath(), u"loaf.png"_s)));
    product.imagePath = picture;
    product.description = u"Baked each morning"_s;
    product.lowStockThreshold = 4;
    // The added fields go into the table as well as into the local product, so the database row
    // and the copy handed to the edit form agree.
    test::await(DatabaseService::instance().run([product](Connection& c) {
        c.execute(
            u"UPDATE products SET image_path = ?, description = ?, low_stock_threshold = 4 WHERE id = ?"_s,
            {*product.imagePath, *product.description, product.id});
    }));
    openAndLoad();
    show(new ProductsPage(controller()));

    auto* fresh = new ProductFormDialog(&controller(), std::nullopt, window());
    FormDialog::present(fresh);
    ASSERT_TRUE(test::waitFor([&] { return fresh->isVisible(); }));
    save(u"product_form_new"_s);
    // The checks under the fields, and a refusal of the save in the banner.
    fresh->state().openingStockText = u"-2"_s;
    // Two bad values at once, a negative stock and a price that is not a number, put several field
    // errors into one picture. The name is left empty too.
    fresh->state().salePriceText = u"12abc"_s;
    fresh->submit();
    save(u"product_form_new_errors"_s);
    fresh->state().name = u"Cola"_s;
    fresh->state().openingStockText = u"2"_s;
    fresh->submit();
    // Waits until no save is running, so that the picture does not catch the form halfway through
    // one.
    test::waitFor([&] { return !fresh->isSaving(); });
    save(u"product_form_new_banner"_s);
    fresh->reject();
    test::drainEvents();

    auto* edit = new ProductFormDialog(&controller(), product, window());
    FormDialog::present(edit);
    ASSERT_TRUE(test::waitFor([&] { return edit->isVisible(); }));
    save(u"product_form_edit"_s);
    edit->reject();
    test::drainEvents();
}

// Scrolls the form so that its variations section starts at the top of the view.
void scrollToVariations(ProductFormDialog* form)
{
    // Maps the editor's top left corner into the scrolled content, not into the visible part, so
    // the y value is the scroll bar position that brings the section to the top. A section 600
    // pixels down the content gives the value 600, whatever the current scroll position.
    VariationsEditor* editor = form->variationsEditor();
    auto* scroll = qobject_cast<QScrollArea*>(form->findChild<QScrollArea*>(u"dialogFormScroll"_s));
    ASSERT_NE(scroll, nullptr);
    // Pending layout work has to finish first: the rows may just have changed, and both the
    // editor's position and the scroll bar's range depend on it.
    test::drainEvents();
    scroll->verticalScrollBar()->setValue(editor->mapTo(scroll->widget(), QPoint(0, 0)).y());
}

TEST_P(ProductFormGallery, VariationsSection)
{
    openAndLoad();
    show(new ProductsPage(controller()));
    Product tee = addProduct(u"T-shirt"_s, 6);
    auto* form = new ProductFormDialog(&controller(), tee, window());
    FormDialog::present(form);
    ASSERT_TRUE(test::waitFor([&] { return form->isVisible(); }));
    VariationsEditorModel& model = *form->state().variations();
    test::await(form->state().toggleVariations(true));
    model.applyPreset(VariationPreset::size);
    // The second option gives a row for each pairing of its two values with the sizes of the
    // preset.
    model.addOption(language() == u"ar"_s ? u"اللون"_s : u"Color"_s,
        language() == u"ar"_s ? QStringList{u"أحمر"_s, u"أزرق"_s} : QStringList{u"Red"_s, u"Blue"_s});
    // nullopt means that the rows were generated without an error. The next line needs them, since
    // it takes the fourth row by its index.
    ASSERT_EQ(model.regenerateRows(form->state().salePriceText.value(), form->state().costText.value()),
        std::nullopt);
    model.setRowActive(model.variantRows()[3].key, false);
    scrollToVariations(form);
    save(u"variations_two_options"_s);
    // The variations must be stored here, because the second form below loads them from the
    // database.
    ASSERT_TRUE(test::await(form->state().save()));
    form->reject();
    test::drainEvents();

    // Stored now: removing a value sets its rows aside (the stale note shows until they are
    // generated again) and a value brought back returns them.
    tee.hasVariants = true;
    auto* again = new ProductFormDialog(&controller(), tee, window());
    FormDialog::present(again);
    ASSERT_TRUE(
        test::waitFor([&] { return again->isVisible() && !again->state().variationsLoading.value(); }));
    VariationsEditorModel& stored = *again->state().variations();
    // Takes the third value, at index 2, out of the first option. The rows are not generated again
    // yet, which is the state the next picture shows.
    stored.removeValue(stored.optionRows().first().key, 2);
    scrollToVariations(again);
    save(u"variations_stale"_s);
    ASSERT_EQ(stored.regenerateRows(u"1"_s, u""_s), std::nullopt);
    scrollToVariations(again);
    save(u"variations_set_aside"_s);
    again->reject();
    test::drainEvents();
}

INSTANTIATE_TEST_SUITE_P(Languages, ProductFormGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
