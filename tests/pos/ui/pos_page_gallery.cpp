/*
 * Fills a shop with products, brings the selling page into a given state and saves it as PNG files
 * in two sizes. Each test stores its data first, then shows the page, then changes the cart
 * through the controller, and ends in save(). The look is set in SetUp(), before a page is built.
 * Apart from the opening of the bundled pictures, the only check is that each file could be
 * written.
 */
#include "core/service_registry.h"
#include "data/database_service.h"
#include "pos/ui/pos_view.h"
#include "pos_page_fixture.h"
#include "products/product_image_service.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Pictures of the selling page for a person to look at: a full cart, an emptied cart and the
// missing-shift banner, English and Arabic, light and dark, at 1280 × 800 and 1024 × 700. A program of its
// own, built with the suites but not run by CTest: build/dev/tests/pos/ui/pos_page_gallery, writing into
// ZAVOD_GALLERY_DIR (default /tmp/zavod_pos).
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QString folder()
{
    const QString given = qEnvironmentVariable("ZAVOD_GALLERY_DIR");
    // A variable that is set but empty counts as not set.
    return given.isEmpty() ? u"/tmp/zavod_pos"_s : given;
}

struct Item {
    QString en;
    QString ar;
    qint64 price;
    double stock;
    int picture; // 0: none
};

// The order matters: the tests pick cart products by position, such as products[0] for the soup
// and products[3] for the biryani. With the threshold of 5 that addItem() sets, the stew with 3 in
// stock is low and the baklava has none left.
const Item kItems[] = {
    {u"Lentil soup"_s, u"شوربة عدس"_s, 1000, 40, 2},
    {u"Coconut shrimp"_s, u"روبيان بجوز الهند"_s, 5500, 15, 6},
    {u"Red bean stew"_s, u"مرق فاصوليا حمراء"_s, 2500, 3, 7},
    {u"Lamb shank biryani"_s, u"برياني موزة لحم"_s, 9500, 12, 8},
    {u"Fattoush salad"_s, u"سلطة فتوش"_s, 1250, 30, 0},
    {u"Ayran yogurt drink"_s, u"لبن عيران"_s, 350, 40, 0},
    {u"Mineral water 500 ml"_s, u"مياه معدنية 500 مل"_s, 150, 120, 0},
    {u"Falafel wrap"_s, u"لفافة فلافل"_s, 900, 25, 0},
    {u"Baklava box"_s, u"علبة بقلاوة"_s, 4500, 0, 0},
    {u"Arabic coffee"_s, u"قهوة عربية"_s, 600, 60, 0},
};

struct Look {
    const char* language;
    bool dark;
};

class PosPageGallery : public test::PosPageTest, public ::testing::WithParamInterface<Look> {
public:
    void SetUp() override
    {
        PosPageTest::SetUp();
        test::useLook(GetParam().dark ? ThemeBrightness::dark : ThemeBrightness::light, language());
        auto pictures = std::make_shared<ProductImageService>();
        // The service has finished its start before anything can find it in the registry.
        test::await(pictures->init());
        // The registry keeps the service; this pointer only borrows it for addItem().
        m_pictures = &services().registerPermanent(pictures);
        QDir().mkpath(folder());
    }
    QString language() const { return QString::fromLatin1(GetParam().language); }
    bool arabic() const { return language() == u"ar"_s; }
    QString name(const QString& en, const QString& ar) const { return arabic() ? ar : en; }

    // Stores the product, then writes its picture and threshold straight into the table. Call it
    // before showPage(), so that the page's first load finds them. The returned product was made
    // before that update and carries neither.
    Product addItem(const Item& item)
    {
        Product product
            = addProduct(name(item.en, item.ar), item.price, std::nullopt, std::nullopt, item.stock);
        if (item.picture > 0) {
            // The number is padded to two digits: picture 2 reads product_02.jpg.
            QFile file(u":/assets/products/product_%1.jpg"_s.arg(item.picture, 2, 10, QLatin1Char('0')));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            const QString stored = test::await(m_pictures->importImage(file.readAll()));
            // The id and the path are captured by value, so the job has its own copies whatever
            // thread it runs on.
            test::await(DatabaseService::instance().run([id = product.id, stored](Connection& c) {
                c.rawQuery(u"UPDATE products SET image_path = ?, low_stock_threshold = 5 WHERE id = ?"_s,
                    {stored, id});
            }));
        } else {
            test::await(DatabaseService::instance().run([id = product.id](Connection& c) {
                c.rawQuery(u"UPDATE products SET low_stock_threshold = 5 WHERE id = ?"_s, {id});
            }));
        }
        return product;
    }

    // Saves the current page at both sizes and leaves the window at the smaller one; the next call
    // resizes it again. A failed write ends this function only, so the test goes on to its next
    // picture.
    void save(const QString& shot)
    {
        for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
            window().widget()->resize(size);
            // A new size can set off layout work that queues further work, hence more rounds than
            // a plain change gets.
            render();
            render();
            // For example till_full_cart_en_1280.png in light and till_full_cart_en_dark_1280.png
            // in dark.
            const QString path = folder() + u'/' + shot + u'_' + language()
                + (GetParam().dark ? u"_dark_"_s : u"_"_s) + QString::number(size.width()) + u".png"_s;
            ASSERT_TRUE(window().grabWithDialogs().save(path)) << path.toStdString();
        }
    }

private:
    ProductImageService* m_pictures = nullptr;
};

TEST_P(PosPageGallery, AFullCart)
{
    QList<Product> products;
    for (const Item& item : kItems) {
        products << addItem(item);
    }
    // Products with add-ons and with variants are stored as well, so the grid shows tiles of each
    // kind. The categories below stay without products and are there for the category bar.
    const Product shawarma = addProduct(name(u"Chicken shawarma plate"_s, u"صحن شاورما دجاج"_s), 3000);
    addGroup(shawarma.id, name(u"Extras"_s, u"إضافات"_s), 0, 3,
        {name(u"Garlic sauce"_s, u"ثومية"_s), name(u"Extra cheese"_s, u"جبن إضافي"_s)});
    const Product drink = addProduct(name(u"Soft drink (can)"_s, u"مشروب غازي (علبة)"_s), 400);
    const QList<ProductVariant> flavours = addVariants(drink.id, name(u"Flavor"_s, u"النكهة"_s),
        {name(u"Cola"_s, u"كولا"_s), name(u"Orange"_s, u"برتقال"_s)});
    addCategory(name(u"Soups"_s, u"الشوربات"_s));
    addCategory(name(u"Main dishes"_s, u"الأطباق الرئيسية"_s));
    addCategory(name(u"Drinks"_s, u"المشروبات"_s));
    addCategory(name(u"Desserts"_s, u"الحلويات"_s));
    openOwnerShift();
    showPage();
    waitIdle();

    // The add-ons and the variant are passed in directly, so no options dialog opens over the
    // page.
    pos().addProduct(shawarma, 1, std::nullopt,
        {LineAddon{u"a1"_s, name(u"Extras"_s, u"إضافات"_s), name(u"Garlic sauce"_s, u"ثومية"_s), 0},
            LineAddon{
                u"a2"_s, name(u"Extras"_s, u"إضافات"_s), name(u"Extra cheese"_s, u"جبن إضافي"_s), 750}});
    pos().addProduct(drink, 2, flavours.first());
    pos().addProduct(products[3], 2);
    pos().addProductQty1(products[0]);
    // This is a copy of the cart. The page learns of the edits when the whole list is assigned
    // back.
    QList<CartLine> lines = pos().cart.value();
    lines[0].notes = name(u"No onions, extra pickles on the side"_s, u"بدون بصل، مع مخللات إضافية"_s);
    lines[2].discountAmount = 1000;
    pos().cart = lines;
    Customer customer;
    customer.id = u"c1"_s;
    customer.name = name(u"Mona Said"_s, u"منى السيد"_s);
    // A limit of 50000 with 12000 owed leaves 38000 to spend. The customer exists only on the sale
    // and is not stored.
    customer.creditLimit = 50000;
    customer.creditBalance = 12000;
    pos().customer = customer;
    pos().saleDiscount = 500;
    save(u"till_full_cart"_s);
}

// Lines that went in one by one, changed in place and then taken away again: the page shows what
// is there now, not what it was built with.
TEST_P(PosPageGallery, ACartChangedAndEmptied)
{
    QList<Product> products;
    for (const Item& item : kItems) {
        products << addItem(item);
    }
    openOwnerShift();
    showPage();
    waitIdle();
    // Waiting after each product makes the page take in every line as an update of its own, not
    // all four at once.
    for (int i = 0; i < 4; ++i) {
        pos().addProductQty1(products[i]);
        waitIdle();
    }
    pos().incrementLine(1);
    waitIdle();
    QList<CartLine> lines = pos().cart.value();
    // The discount goes to the stew (2500 − 500 = 2000) and the note to the biryani.
    lines[2].discountAmount = 500;
    lines[3].notes = name(u"Well done"_s, u"مستوي جيداً"_s);
    pos().cart = lines;
    waitIdle();
    // With the soup gone every line moves up by one: the shrimp, now two of them, comes first,
    // then the discounted stew, then the biryani with its note.
    pos().removeLine(0);
    waitIdle();
    save(u"till_changed_cart"_s);
    // The same page is kept for the second picture, so anything left over from the old lines would
    // be seen.
    pos().resetSale();
    waitIdle();
    save(u"till_emptied_cart"_s);
}

TEST_P(PosPageGallery, NoShiftBanner)
{
    for (const Item& item : kItems) {
        addItem(item);
    }
    // No shift is opened before the page is shown, which is what brings up the banner.
    showPage();
    waitIdle();
    save(u"till_no_shift"_s);
}

// Four looks, four pictures across the three tests and two sizes make 32 files.
INSTANTIATE_TEST_SUITE_P(Looks, PosPageGallery,
    ::testing::Values(Look{"en", false}, Look{"ar", false}, Look{"en", true}, Look{"ar", true}));

} // namespace
} // namespace zavod
