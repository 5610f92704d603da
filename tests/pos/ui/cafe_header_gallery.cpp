/*
 * Drives the real till page through five café states and saves a picture of each, in two languages
 * and at two window sizes. The fixture prepares the look, café mode, products and shift, then
 * shows the page. Each test sets up its order through the controller or the repositories and calls
 * save(), which resizes, renders and grabs the window. There is little to assert, since the
 * pictures are judged by eye; a failure mostly means that a state could not be reached or a file
 * could not be written.
 */
#include "cafe/cafe_table_repository.h"
#include "cafe/order_repository.h"
#include "cafe/waiter_repository.h"
#include "core/actor.h"
#include "core/ui/app_button.h"
#include "pos/pos_controller.h"
#include "pos/ui/cafe_order_header.h"
#include "pos/ui/cart_panel.h"
#include "pos/ui/order_actions_menu.h"
#include "pos/ui/pos_cancel_order_dialog.h"
#include "pos/ui/pos_view.h"
#include "pos/ui/table_field.h"
#include "pos_page_fixture.h"
#include "support/test_environment.h"

#include <QDir>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

// Pictures of the till's café header for a person to look at: an unsaved dine-in cart, a saved
// table order with its actions menu open, a takeaway details card, a delivery cart without a
// phone and the cancel question, English and Arabic, at 1280 × 800 and 1024 × 700. A program of
// its own, not run by CTest: build/dev/tests/pos/ui/pos_cafe_header_gallery, writing into
// ZAVOD_GALLERY_DIR (default /tmp/zavod_cafe_header).
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// A variable that is set but empty counts as unset and gives the default folder too.
QString folder()
{
    const QString given = qEnvironmentVariable("ZAVOD_GALLERY_DIR");
    return given.isEmpty() ? u"/tmp/zavod_cafe_header"_s : given;
}

// The page fixture is a plain test class, so the language parameter is mixed in through
// WithParamInterface.
class CafeHeaderGallery : public test::PosPageTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        PosPageTest::SetUp();
        // Look, language and café mode are set before showPage(), so the page is built with them
        // from the start. The product names depend on the language as well.
        test::useLook(ThemeBrightness::light, language());
        setSetting(u"business_mode"_s, u"cafe"_s);
        QDir().mkpath(folder());
        latte = addProduct(name(u"Caffe latte"_s, u"كافيه لاتيه"_s), 4500);
        cake = addProduct(name(u"Carrot cake"_s, u"كيكة الجزر"_s), 3800);
        water = addProduct(name(u"Mineral water"_s, u"مياه معدنية"_s), 150);
        openOwnerShift();
        showPage();
        waitIdle();
    }
    QString language() const { return QString::fromLatin1(GetParam()); }
    QString name(const QString& en, const QString& ar) const { return language() == u"ar"_s ? ar : en; }

    void fillCart()
    {
        pos().addProduct(latte, 2);
        pos().addProductQty1(cake);
        pos().addProductQty1(water);
    }

    CafeOrderHeader* header() { return view().findChild<CartPanel*>()->cafeOrderHeader(); }

    // Writes one file per window size, for example header_dine_in_unsaved_en_1280.png. The window
    // is left at 1024 × 700, so whatever a test does next happens at the smaller size.
    void save(const QString& shot)
    {
        for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
            window().widget()->resize(size);
            // The type tiles fade to their new colours first.
            QTest::qWait(300);
            render();
            render();
            const QString path = folder() + u'/' + shot + u'_' + language() + u'_'
                + QString::number(size.width()) + u".png"_s;
            // The grab includes open dialogs, which a picture of the page alone would miss. A
            // failed assertion leaves this function but not the test that called it.
            ASSERT_TRUE(window().grabWithDialogs().save(path)) << path.toStdString();
        }
    }

    Product latte;
    Product cake;
    Product water;
};

TEST_P(CafeHeaderGallery, UnsavedDineInCart)
{
    pos().orderType = u"dine_in"_s;
    fillCart();
    save(u"header_dine_in_unsaved"_s);
}

TEST_P(CafeHeaderGallery, SavedTableOrderWithItsMenuOpen)
{
    Waiter waiter;
    waiter.username = u"sami"_s;
    waiter.fullName = name(u"Sami Adel"_s, u"سامي عادل"_s);
    waiter = test::await(WaiterRepository().create(waiter, u"secret"_s));
    CafeTable table;
    table.name = name(u"T5"_s, u"ط5"_s);
    table = test::await(CafeTableRepository().create(table));
    OrderRepository orders;
    // The order is opened without lines, then given its waiter and guests straight in the
    // repositories, without the till taking part. That is why the till is told to reload before it
    // opens the order.
    Order order = test::await(orders.openTableOrder(currentActor(), table.id, {}));
    order = test::await(orders.assignWaiter(order.id, waiter.id, currentActor()));
    OrderDetailsChange guests;
    guests.guests = 3;
    order = test::await(orders.updateDetails(order.id, currentActor(), guests));
    test::await(pos().reloadOnEvent());
    test::await(pos().openOrder(order.id));
    pos().addProduct(latte, 2);
    pos().addProductQty1(cake);
    settle();
    waitIdle();
    render();
    save(u"header_dine_in_saved"_s);
    TableField* field = header()->tableField();
    ASSERT_NE(field, nullptr);
    QMenu* menu = field->actionsMenu()->menu();
    // The menu hangs from the button's leading edge: the bottom left corner in English, the bottom
    // right one in Arabic.
    const bool rtl = field->layoutDirection() == Qt::RightToLeft;
    const QPoint corner
        = rtl ? field->actionsMenu()->rect().bottomRight() : field->actionsMenu()->rect().bottomLeft();
    // popup() returns at once, whereas exec() would wait for a choice and the picture would never
    // be taken.
    menu->popup(field->actionsMenu()->mapToGlobal(corner));
    render();
    save(u"header_dine_in_menu"_s);
    menu->hide();
}

TEST_P(CafeHeaderGallery, TakeawayDetailsCard)
{
    pos().orderType = u"takeaway"_s;
    DeliveryDetails details;
    details.customerName = name(u"Mona Said"_s, u"منى السيد"_s);
    details.phone = u"01005551234"_s;
    details.notes = name(u"Pick-up at 6 pm, extra napkins"_s, u"الاستلام الساعة 6 مساءً، مناديل إضافية"_s);
    pos().deliveryDetails = details;
    fillCart();
    save(u"header_takeaway_card"_s);
}

TEST_P(CafeHeaderGallery, DeliveryCartWithoutPhone)
{
    pos().orderType = u"delivery"_s;
    // The phone is left unset on purpose, as the header's look without one is what this picture
    // shows.
    DeliveryDetails details;
    details.customerName = name(u"Karim Nabil"_s, u"كريم نبيل"_s);
    details.address = name(u"12 Tahrir St., 3rd floor, flat 7"_s, u"12 شارع التحرير، الدور الثالث، شقة 7"_s);
    pos().deliveryDetails = details;
    fillCart();
    save(u"header_delivery_no_phone"_s);
}

TEST_P(CafeHeaderGallery, CancelDialog)
{
    OrderRepository orders;
    const Order order
        = test::await(orders.createOrder(currentActor(), OrderDraft{.orderType = u"takeaway"_s}, {}));
    test::await(pos().openOrder(order.id));
    render();
    // The pointer turns null if the dialog is deleted. open() does not block, so the test can go
    // on to take pictures.
    QPointer<PosCancelOrderDialog> dialog = new PosCancelOrderDialog(window().widget());
    dialog->open();
    render();
    save(u"header_cancel_dialog"_s);
    // Nothing has been filled in, so this shows how the dialog answers a press while blank. It has
    // to stay alive, as it is rejected and deleted below.
    dialog->cancelOrderButton()->click();
    render();
    save(u"header_cancel_dialog_blank"_s);
    dialog->reject();
    dialog->deleteLater();
}

// Every test above runs once per language, and the code also ends up in the file names, so the two
// runs do not overwrite each other.
INSTANTIATE_TEST_SUITE_P(Languages, CafeHeaderGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
