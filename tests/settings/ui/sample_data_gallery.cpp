/*
 * Fills the database with the demo activities and takes two pictures per language, one of the
 * products page and one of the demo-data card. Set-up prepares the folder, the look and the image
 * service before a page is built, and save() writes what is on screen under a name ending in the
 * language.
 */
#include "../../products/ui/products_ui_fixture.h"
#include "core/service_registry.h"
#include "core/ui/scroll_panel.h"
#include "products/product_image_service.h"
#include "products/ui/products_page.h"
#include "settings/sample_catalogue.h"
#include "settings/sample_data_service.h"
#include "settings/ui/sample_data_card.h"

#include <QDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// Pictures of the demo catalogues in the products screen and of the demo-data card, for a person
// to look at, written to /tmp/zavod_sample_data/. A program of its own, built with the suites but
// not run by CTest: build/dev/tests/settings/ui/sample_data_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_sample_data"_s;

class SampleDataGallery : public test::ProductsUiTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        ProductsUiTest::SetUp();
        QDir().mkpath(kFolder);
        test::useLook(ThemeBrightness::light, language());
        // Initialised before it is registered, so the pages built later find it ready.
        auto pictures = std::make_shared<ProductImageService>();
        test::await(pictures->init());
        services().registerPermanent(pictures);
    }

    QString language() const { return QString::fromLatin1(GetParam()); }

    // Pending events are delivered first so that the picture shows the finished layout. A failed
    // ASSERT here leaves only this function; the test goes on to the next picture.
    void save(const QString& name)
    {
        test::drainEvents();
        const QString path = kFolder + u'/' + name + u'_' + language() + u".png"_s;
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }
};

TEST_P(SampleDataGallery, AllFourActivities)
{
    signInAsOwner();
    SampleDataService service;
    // All imports come before openAndLoad, so the first load of the products already includes
    // them.
    for (const SampleActivity& activity : sampleActivities()) {
        test::await(service.importActivity(activity.key));
    }
    openAndLoad();
    auto* products = new ProductsPage(controller());
    show(products);
    save(u"products_demo_catalogue"_s);
    // Removed before the card is shown, so that it has no part in the second picture.
    delete products;

    // Gives the card a margin and keeps it at the top, centred and at most 720 wide, instead of
    // stretched over the window.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(24, 24, 24, 24);
    auto* card = new SampleDataCard;
    card->setMaximumWidth(720);
    column->addWidget(card, 0, Qt::AlignHCenter);
    column->addStretch(1);
    show(holder);
    settle();
    save(u"settings_demo_card"_s);
}

INSTANTIATE_TEST_SUITE_P(Languages, SampleDataGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
