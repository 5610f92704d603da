/*
 * Sets up café orders and tables, opens each dialog over the till's page and saves what the window
 * shows as PNG files. Each test writes its rows first, shows the page, and gives shoot() a
 * function that opens its dialog. shoot() calls that function once for each window size and closes
 * everything again in between, so the function must work repeatedly on the same page.
 */
#include "cafe_till_fixture.h"
#include "core/actor.h"
#include "core/async.h"
#include "core/ui/app_button.h"
#include "core/ui/confirm_dialog.h"
#include "pos/pos_controller.h"
#include "pos/ui/open_orders_dialog.h"
#include "pos/ui/pos_view.h"
#include "pos/ui/table_picker_dialog.h"
#include "pos/ui/table_picker_tile.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

// Pictures of the till's café lists for a person to look at: the open orders dialog, the table
// chooser in choose and move mode and its add-to-table question, English and Arabic, at
// 1280 × 800 and 1024 × 700. A program of its own, built with the suites but not run by CTest:
// build/dev/tests/pos/ui/pos_cafe_gallery, writing into ZAVOD_GALLERY_DIR (default /tmp/zavod_cafe).
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QString folder()
{
    const QString given = qEnvironmentVariable("ZAVOD_GALLERY_DIR");
    // An unset variable and an empty one both read as an empty string, so either gives the default
    // folder.
    return given.isEmpty() ? u"/tmp/zavod_cafe"_s : given;
}

// The parameter is the language code. It chooses the look, the wording of the test data and part
// of each file name.
class CafeTillGallery : public test::CafeTillTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        CafeTillTest::SetUp();
        test::useLook(ThemeBrightness::light, language());
        // Creates missing parent folders too; saving a picture doesn't create them, so the folder
        // has to exist first.
        QDir().mkpath(folder());
        tea = addProduct(name(u"Mint tea"_s, u"شاي بالنعناع"_s), 350);
        shawarma = addProduct(name(u"Chicken shawarma plate"_s, u"صحن شاورما دجاج"_s), 3000);
        juice = addProduct(name(u"Fresh orange juice"_s, u"عصير برتقال طازج"_s), 900);
    }
    QString language() const { return QString::fromLatin1(GetParam()); }
    // Gives the Arabic text for "ar" and the English one for any other parameter.
    QString name(const QString& en, const QString& ar) const { return language() == u"ar"_s ? ar : en; }

    // Opens the dialogs with `open` at each window size, as a cashier at that screen would, takes
    // the picture and closes them again.
    void shoot(const QString& shot, const std::function<void()>& open)
    {
        for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
            // The window gets its size before the dialog opens, so the dialog is laid out for that
            // size from the start.
            window().widget()->resize(size);
            render();
            // An ASSERT that fails inside this function leaves only the function itself, so
            // shoot() goes on and still takes a picture, and the failure is reported.
            open();
            render();
            render();
            // The name joins shot, language and width: open_orders in English on the larger window
            // becomes open_orders_en_1280.png. The width keeps the two sizes from overwriting each
            // other.
            const QString path = folder() + u'/' + shot + u'_' + language() + u'_'
                + QString::number(size.width()) + u".png"_s;
            ASSERT_TRUE(window().grabWithDialogs().save(path)) << path.toStdString();
            // The newest first: a question over the chooser goes before the chooser.
            QList<QPointer<QDialog>> shown;
            // Prepending turns the order of the children round, so the dialog added last is closed
            // first.
            for (QDialog* dialog : window().widget()->findChildren<QDialog*>()) {
                shown.prepend(dialog);
            }
            for (const QPointer<QDialog>& dialog : shown) {
                // Closing one dialog can destroy another on the list. The QPointer then reads as
                // null and that entry is skipped.
                if (dialog && dialog->isVisible()) {
                    dialog->reject();
                    // Lets the task that was waiting on the dialog finish before the next dialog
                    // is closed or the next size begins.
                    settleTill();
                }
            }
        }
    }

    // A floor of ten tables over two areas with orders in each state, two of them with waiters.
    void seatFloor()
    {
        const QString omar = addWaiter(name(u"Omar Haddad"_s, u"عمر حداد"_s));
        const QString lina = addWaiter(name(u"Lina Saleh"_s, u"لينا صالح"_s));
        const QString hall = name(u"Main hall"_s, u"الصالة الرئيسية"_s);
        const QString terrace = name(u"Terrace"_s, u"التراس"_s);
        QList<CafeTable> floor;
        for (int i = 1; i <= 6; ++i) {
            // Odd tables get four seats and even ones two, so free tiles don't all show the same
            // text.
            floor << addTable(name(u"T"_s, u"ط"_s) + QString::number(i), hall, i % 2 ? 4 : 2);
        }
        floor << addTable(name(u"Garden 1"_s, u"الحديقة 1"_s), terrace, 6);
        floor << addTable(name(u"Garden 2"_s, u"الحديقة 2"_s), terrace, 8);
        floor << addTable(name(u"Family booth by the window"_s, u"ركن العائلة بجانب النافذة"_s), terrace, 10);
        floor << addTable(u"VIP"_s, std::nullopt, 4);
        // Kept in a member because the move mode test opens this order on the till before it opens
        // the chooser.
        current = seatOrder(floor.at(0).id, {tea, shawarma}, omar);
        seatOrder(floor.at(2).id, {shawarma, juice}, lina);
        test::await(orders.requestBill(seatOrder(floor.at(3).id, {juice}).id, currentActor()));
        test::await(orders.markBillPrinted(seatOrder(floor.at(6).id, {tea, tea}, omar).id, currentActor()));
        // Table names depend on the language, so the name of the third table, which has a running
        // order, is remembered for the test that picks it.
        busyName = floor.at(2).name;
    }

    TablePickerDialog* openChooser(bool move)
    {
        runDetached(u"gallery.chooseTable"_s, pos().chooseTable(move));
        EXPECT_TRUE(test::waitFor([this] { return window().openDialog<TablePickerDialog>() != nullptr; }));
        render();
        return window().openDialog<TablePickerDialog>();
    }

    Product tea;
    Product shawarma;
    Product juice;
    Order current;
    QString busyName;
};

// Shows three kinds of row together: a delivery with name, phone and address, a takeaway order
// without a customer, and a named takeaway order whose bill has been printed.
TEST_P(CafeTillGallery, TheOpenOrdersDialog)
{
    OrderDraft delivery{.orderType = u"delivery"_s};
    delivery.customerName = name(u"Mona Adel"_s, u"منى عادل"_s);
    delivery.customerPhone = u"01001234567"_s;
    delivery.deliveryAddress = name(u"12 Nile Street, flat 4, ring twice"_s, u"12 شارع النيل، شقة 4"_s);
    test::await(orders.createOrder(currentActor(), delivery, {lineOf(shawarma, 2), lineOf(juice)}));
    test::await(orders.createOrder(currentActor(), OrderDraft{.orderType = u"takeaway"_s}, {lineOf(tea)}));
    OrderDraft named{.orderType = u"takeaway"_s};
    named.customerName = name(u"Karim"_s, u"كريم"_s);
    const Order billed = test::await(orders.createOrder(currentActor(), named, {lineOf(juice, 3)}));
    test::await(orders.markBillPrinted(billed.id, currentActor()));
    showCafePage();
    shoot(u"open_orders"_s, [this] {
        QTest::mouseClick(view().ordersButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitFor([this] { return window().openDialog<OpenOrdersDialog>() != nullptr; }));
    });
}

TEST_P(CafeTillGallery, TheOpenOrdersDialogWithALongList)
{
    // Each list has one name in the other script, to show mixed writing directions, and ends with
    // an empty entry for an order without a name.
    const QStringList people = language() == u"ar"_s
        ? QStringList{u"منى عادل"_s, u"كريم"_s, u"Sara Lee"_s, u"هالة محمود"_s, {}}
        : QStringList{u"Mona Adel"_s, u"Karim"_s, u"سارة علي"_s, u"Hala Mahmoud"_s, {}};
    // The remainders mix the rows: of 30 orders, every third is a delivery (10), those with i % 5
    // equal to 1 have a printed bill (6), and quantities run from 1 to 4.
    for (int i = 0; i < 30; ++i) {
        OrderDraft draft{.orderType = i % 3 == 0 ? u"delivery"_s : u"takeaway"_s};
        const QString person = people.at(i % people.size());
        // An empty name is left unset in the draft, which happens for every fifth order.
        if (!person.isEmpty()) {
            draft.customerName = person;
        }
        if (i % 3 == 0) {
            // Adds one digit to ten fixed ones for a number of eleven digits; i = 12 gives
            // 01001234562.
            draft.customerPhone = u"0100123456"_s + QString::number(i % 10);
            draft.deliveryAddress = name(u"Street "_s, u"شارع "_s) + QString::number(i + 1);
        }
        const Order made = test::await(orders.createOrder(currentActor(), draft, {lineOf(tea, 1 + i % 4)}));
        if (i % 5 == 1) {
            test::await(orders.markBillPrinted(made.id, currentActor()));
        }
    }
    showCafePage();
    shoot(u"open_orders_long"_s, [this] {
        QTest::mouseClick(view().ordersButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitFor([this] { return window().openDialog<OpenOrdersDialog>() != nullptr; }));
    });
}

TEST_P(CafeTillGallery, TheChooserInChooseMode)
{
    seatFloor();
    showCafePage();
    shoot(u"chooser_choose"_s, [this] { ASSERT_NE(openChooser(false), nullptr); });
}

TEST_P(CafeTillGallery, TheChooserInMoveMode)
{
    seatFloor();
    showCafePage();
    // Move mode moves the order open on the till, so the order on the first table is opened before
    // the chooser.
    test::await(pos().openOrder(current.id));
    shoot(u"chooser_move"_s, [this] { ASSERT_NE(openChooser(true), nullptr); });
}

TEST_P(CafeTillGallery, TheAddToTableQuestion)
{
    seatFloor();
    showCafePage();
    pos().addProductQty1(tea);
    pos().addProductQty1(shawarma);
    pos().addProductQty1(juice);
    shoot(u"add_to_table"_s, [this] {
        TablePickerDialog* chooser = openChooser(false);
        ASSERT_NE(chooser, nullptr);
        // Picks the occupied table directly instead of clicking its tile. The task isn't awaited,
        // because it can't end until the question is answered, and the picture is taken while the
        // question is open.
        runDetached(u"gallery.pick"_s, chooser->pick(chooser->tileNamed(busyName)->table()));
        ASSERT_TRUE(test::waitFor([this] { return window().openDialog<ConfirmDialog>() != nullptr; }));
    });
}

// Runs each of the five tests once per language. With two window sizes each, a full run writes 20
// pictures.
INSTANTIATE_TEST_SUITE_P(Languages, CafeTillGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
