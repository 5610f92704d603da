/*
 * Draws the product options dialog in English and in Arabic and saves one PNG for each. tShirt()
 * builds the whole request in memory, so nothing is read from or written to a database. The test
 * sets the look and registers the scanner service before it builds the dialog, taps one optional
 * add-on, tries to add, and grabs the window with its dialogs. Its one assertion is that the
 * picture was written; how it looks is left to the person.
 */
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "pos/ui/product_options_dialog.h"
#include "support/ui/ui_fixture.h"

#include <QAbstractButton>
#include <QDir>

#include <gtest/gtest.h>

// Pictures of the product options dialog for a person to look at, written to /tmp/zavod_pos/. A
// program of its own, built with the suites but not run by CTest:
// build/dev/tests/pos/ui/pos_options_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_pos"_s;

class PosOptionsGallery : public test::UiTest, public ::testing::WithParamInterface<const char*> {
public:
    QString language() const { return QString::fromLatin1(GetParam()); }
};

// The joined text and the list come from the same values, so they can't disagree. The product id
// is fixed to the "p" that tShirt() gives its product.
ProductVariant variant(const QString& id, const QStringList& values, qint64 price, double stock)
{
    return ProductVariant{id, u"p"_s, joinOptionValues(values), values, std::nullopt, price, 0, stock, true};
}

// A T-shirt in two sizes and three colours, one of them sold out, with a required print group
// and an optional extras group.
ProductOptionsRequest tShirt(bool arabic)
{
    ProductOptionsRequest request;
    request.product.id = u"p"_s;
    request.product.name = arabic ? u"قميص قطني"_s : u"Cotton T-shirt"_s;
    request.product.salePrice = 4500;
    request.product.hasVariants = true;
    const QString size = arabic ? u"المقاس"_s : u"Size"_s;
    const QString colour = arabic ? u"اللون"_s : u"Colour"_s;
    const QStringList sizes{u"M"_s, u"L"_s};
    const QStringList colours = arabic ? QStringList{u"أبيض"_s, u"أسود"_s, u"أحمر"_s}
                                       : QStringList{u"White"_s, u"Black"_s, u"Red"_s};
    // Size comes first and colour second; the values of each variant below follow the same order.
    request.options = {
        ProductOption{u"o1"_s, u"p"_s, size, sizes, 0}, ProductOption{u"o2"_s, u"p"_s, colour, colours, 1}};
    // Four of the six combinations exist: M in white and black, L in white and red. M in red and L
    // in black have no variant at all, while L in red exists with a stock of 0, so the dialog
    // meets both cases.
    request.variants = {variant(u"v1"_s, {sizes[0], colours[0]}, 4500, 7),
        variant(u"v2"_s, {sizes[0], colours[1]}, 4500, 3), variant(u"v3"_s, {sizes[1], colours[0]}, 5000, 4),
        variant(u"v4"_s, {sizes[1], colours[2]}, 5000, 0)};
    AddonGroup print;
    print.id = u"g1"_s;
    print.name = arabic ? u"الطباعة"_s : u"Print"_s;
    // A minimum and a maximum of 1 mean exactly one add-on of this group.
    print.minSelect = 1;
    print.maxSelect = 1;
    print.addons = {Addon{u"a1"_s, print.id, arabic ? u"شعار المتجر"_s : u"Shop logo"_s, 0, true},
        Addon{u"a2"_s, print.id, arabic ? u"اسم مخصص"_s : u"Custom name"_s, 750, true}};
    AddonGroup extras;
    extras.id = u"g2"_s;
    extras.name = arabic ? u"إضافات"_s : u"Extras"_s;
    extras.maxSelect = 2;
    extras.addons = {Addon{u"a3"_s, extras.id, arabic ? u"تغليف هدية"_s : u"Gift wrap"_s, 300, true},
        Addon{u"a4"_s, extras.id, arabic ? u"كيس قماشي"_s : u"Cloth bag"_s, 500, true}};
    request.addonGroups = {print, extras};
    return request;
}

TEST_P(PosOptionsGallery, OptionsDialog)
{
    // Saving a picture does not create missing folders, so the folder has to exist first.
    QDir().mkpath(kFolder);
    test::useLook(ThemeBrightness::light, language());
    services().registerPermanent(std::make_shared<ScannerInputService>());
    test::TestWindow window(QSize(1100, 820));
    window.show(new QWidget);
    auto* dialog = new ProductOptionsDialog(tShirt(language() == u"ar"_s), window.widget());
    dialog->show();
    test::drainEvents();
    // The tap goes to the optional extras group and nothing is picked here in the required print
    // group, so the picture shows how the dialog answers an add() in that state.
    dialog->addonTile(u"g2"_s, u"a3"_s)->click();
    dialog->add();
    test::drainEvents();
    const QString path = kFolder + u"/options_"_s + language() + u".png"_s;
    ASSERT_TRUE(window.grabWithDialogs().save(path)) << path.toStdString();
    dialog->deleteLater();
    window.close();
}

INSTANTIATE_TEST_SUITE_P(Languages, PosOptionsGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
