/*
 * Stores add-on groups and a product through the repository, opens the products page and then two
 * dialogs over it, and saves a PNG of each state. The suite parameter runs the whole walk once in
 * English and once in Arabic, setting both the interface language and the file name ending. The
 * data has to be stored before the page loads, and each dialog is rejected and its events drained
 * before the next step, so that no picture shows a leftover dialog.
 */
#include "../product_form_fixture.h"
#include "products/addon_group_form_state.h"
#include "products/addon_repository.h"
#include "products/product_form_state.h"
#include "products/products_controller.h"
#include "products/ui/addon_group_form_dialog.h"
#include "products/ui/product_form_dialog.h"
#include "products/ui/products_page.h"
#include "products_ui_fixture.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <gtest/gtest.h>

// Pictures of the add-ons tab, the add-on group form and the product form's add-ons section for a
// person to look at, written to the folder in ZAVOD_GALLERY_DIR (default /tmp/zavod_addons). A
// program of its own, built with the suites but not run by CTest:
// build/dev/tests/products/ui/addons_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QString folder()
{
    // A variable that is unset and one set to nothing both read as an empty string, so either
    // gives the default folder.
    const QString chosen = qEnvironmentVariable("ZAVOD_GALLERY_DIR");
    return chosen.isEmpty() ? u"/tmp/zavod_addons"_s : chosen;
}

AddonGroup storeGroup(
    const QString& name, QList<std::pair<QString, qint64>> addons, int minSelect = 0, int maxSelect = 0)
{
    AddonGroupInput input{std::nullopt, name, minSelect, maxSelect, {}, true};
    for (const auto& [addonName, price] : addons) {
        input.addons.append(AddonDraft{std::nullopt, addonName, price, true});
    }
    return test::await(AddonRepository().saveGroup(input));
}

class AddonsGallery : public test::ProductsUiTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        ProductsUiTest::SetUp();
        // Saving an image does not create missing directories, so the folder has to exist before
        // the first picture.
        QDir().mkpath(folder());
        test::useLook(ThemeBrightness::light, language());
        m_services = test::registerProductFormServices();
        signInAsOwner();
    }

    QString language() const { return QString::fromLatin1(GetParam()); }

    void save(const QString& name)
    {
        // Pending layout and paint events run first, so the grab shows the settled screen. The
        // file name joins both parts, for example addons_tab_ar.png. A failed ASSERT_TRUE returns
        // from this helper alone: the test is marked failed but goes on to the next picture.
        test::drainEvents();
        const QString path = folder() + u'/' + name + u'_' + language() + u".png"_s;
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    test::ProductFormServices m_services;
};

TEST_P(AddonsGallery, AddonsScreens)
{
    const AddonGroup toppings = storeGroup(u"Toppings"_s,
        {{u"Cheese"_s, 0}, {u"Bacon"_s, 150}, {u"Egg"_s, 0}, {u"Olives"_s, 75}, {u"Onion"_s, 0}});
    const AddonGroup milk = storeGroup(u"Milk"_s, {{u"Oat"_s, 50}, {u"Soy"_s, 50}}, 1, 1);
    const AddonGroup sauces = storeGroup(u"Sauces"_s, {{u"Chili"_s, 0}, {u"Garlic"_s, 0}}, 0, 3);
    const AddonGroup old = storeGroup(u"Winter specials"_s, {{u"Cinnamon"_s, 30}});
    test::await(AddonRepository().setGroupActive(old.id, false));
    const Product burger = addProduct(u"Burger"_s);
    test::await(AddonRepository().setGroupsForProduct(burger.id, {toppings.id, old.id, sauces.id}));
    openAndLoad();
    settle();
    auto* page = new ProductsPage(controller());
    show(page);
    page->tabs()->setCurrentIndex(2);
    test::await(controller().addonGroups().setAddonGroupsShowInactive(true));
    settle();
    save(u"addons_tab"_s);

    auto* form = new AddonGroupFormDialog(&controller(), toppings, window());
    FormDialog::present(form);
    ASSERT_TRUE(test::waitFor([&] { return form->isVisible(); }));
    save(u"addon_group_form"_s);
    // An up-to rule with a limit of 1 is refused, so submitting leaves the form open with its
    // error in view for the picture.
    form->state().setMode(AddonRuleMode::upTo);
    form->state().setMaxText(u"1"_s);
    form->submit();
    test::waitFor([&] { return !form->isSaving(); });
    save(u"addon_group_form_error"_s);
    form->reject();
    test::drainEvents();

    auto* product = new ProductFormDialog(&controller(), burger, window());
    FormDialog::present(product);
    ASSERT_TRUE(
        test::waitFor([&] { return product->isVisible() && !product->state().addonsLoading.value(); }));
    save(u"product_form"_s);
    // The form is taller than its view, so it is scrolled to the end for the second picture.
    if (auto* scroll = product->findChild<QScrollArea*>(u"dialogFormScroll"_s)) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    }
    save(u"product_form_addons"_s);
    product->reject();
    test::drainEvents();
    (void)milk;
}

INSTANTIATE_TEST_SUITE_P(Languages, AddonsGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
