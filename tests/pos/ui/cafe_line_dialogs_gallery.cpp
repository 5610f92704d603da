/*
 * Puts each dialog into a chosen state and saves the whole till window as a PNG, once for each
 * pairing of language and window size. SetUp() prepares the look, size, café mode and output
 * folder before the till opens. The tests then fill the controller, show a dialog and call save().
 * The only check made here is that a picture could be written; how it looks is left to the viewer.
 */
#include "cafe/order_repository.h"
#include "core/actor.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/ui/labeled_field.h"
#include "pos/ui/cart_line_edit_dialog.h"
#include "pos/ui/delivery_details_dialog.h"
#include "till_dialog_fixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

// Pictures of the café details dialog (takeaway and delivery forms) and of the line editor with
// its note, English and Arabic, at 1280×800 and 1024×700, for a person to look at. A program of
// its own, built with the suites but not run by CTest:
// build/dev/tests/pos/ui/pos_cafe_line_dialogs_gallery, writing into ZAVOD_GALLERY_DIR (default
// /tmp/zavod_pos).
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// An unset variable and one set to nothing both read as an empty string, so both give the default.
QString folder()
{
    const QString given = qEnvironmentVariable("ZAVOD_GALLERY_DIR");
    return given.isEmpty() ? u"/tmp/zavod_pos"_s : given;
}

class CafeLineDialogsGallery : public test::TillDialogTest,
                               public ::testing::WithParamInterface<std::tuple<const char*, QSize>> {
public:
    void SetUp() override
    {
        // The look, window size, scanner service and café mode are all in place before openPos(),
        // so the till is built with them rather than changed afterwards.
        TillDialogTest::SetUp();
        test::useLook(ThemeBrightness::light, language());
        window().widget()->resize(size());
        services().registerPermanent(std::make_shared<ScannerInputService>());
        setSetting(u"business_mode"_s, u"cafe"_s);
        QDir().mkpath(folder());
        openPos();
    }
    QString language() const { return QString::fromLatin1(std::get<0>(GetParam())); }
    QSize size() const { return std::get<1>(GetParam()); }
    QString text(const QString& english, const QString& arabic) const
    {
        return language() == u"ar"_s ? arabic : english;
    }
    void save(const QString& name)
    {
        // Pending events are handled before the grab, so that layout and painting asked for by
        // show() or submit() are in the picture.
        test::drainEvents();
        const QString path
            = folder() + u'/' + name + u'_' + language() + u'_' + QString::number(size().width()) + u".png"_s;
        // A name looks like details_takeaway_en_1280.png. The width alone tells the sizes apart,
        // so a new size needs a width of its own or it overwrites another's pictures.
        ASSERT_TRUE(window().grabWithDialogs().save(path)) << path.toStdString();
    }
};

TEST_P(CafeLineDialogsGallery, DetailsForms)
{
    pos().orderType = u"takeaway"_s;
    auto* takeaway = new DeliveryDetailsDialog(pos(), false, window().widget());
    takeaway->show();
    save(u"details_takeaway"_s);
    takeaway->deleteLater();

    pos().orderType = u"delivery"_s;
    pos().deliveryDetails = DeliveryDetails{text(u"Mona Haddad"_s, u"منى حداد"_s), {},
        text(u"Nile St. 4, second floor"_s, u"شارع النيل ٤، الطابق الثاني"_s), {}};
    auto* delivery = new DeliveryDetailsDialog(pos(), true, window().widget());
    delivery->show();
    save(u"details_delivery"_s);
    // The details above hold a name and an address but no phone, and this form requires one, so
    // submitting leaves it open with its error for the next picture.
    delivery->submit();
    save(u"details_delivery_refused"_s);
    delivery->deleteLater();
}

TEST_P(CafeLineDialogsGallery, LineEditWithNote)
{
    const Product latte = addProduct(text(u"Latte, large"_s, u"لاتيه كبير"_s), 350);
    CartLine line;
    line.productId = latte.id;
    line.name = latte.name;
    line.unitPrice = latte.salePrice;
    line.qty = 2;
    line.unit = latte.unit;
    line.notes = text(u"Oat milk, no sugar"_s, u"حليب الشوفان، بدون سكر"_s);
    const Order saved = test::await(
        OrderRepository().createOrder(currentActor(), OrderDraft{.orderType = u"takeaway"_s}, {line}));
    test::await(pos().openOrder(saved.id));
    settle();
    auto* edit = new CartLineEditDialog(pos(), 0, pos().cart.value().front(), window().widget());
    edit->show();
    save(u"line_edit_note"_s);
    edit->deleteLater();
}

// Two languages by two sizes make four runs; with three pictures from the first test and one from
// the second, that is 16 files.
INSTANTIATE_TEST_SUITE_P(Looks, CafeLineDialogsGallery,
    ::testing::Combine(::testing::Values("en", "ar"), ::testing::Values(QSize(1280, 800), QSize(1024, 700))));

} // namespace
} // namespace zavod
